// Scenario lines that check what the mod did: its log, notices, sounds,
// files, natives, the game's language, the movie store's loads and root
// calls, the timecycle, what it left in the game and the frames' registers.
// Each prints "ok: ..." or "FAILED: ..." and the run goes on. A `mark` line
// moves the start of what the checks of events look at (ScenarioMark).
#include "tools/harness/scenario/section.h"

#include <algorithm>
#include <cstdio>

#include "tools/harness/timecycle.h"

namespace zk_harness {

namespace {

// These rows compare what the harness and the fake game have recorded with what a scenario line
// asks for. A mark line stores the present length of each record of events; the event checks cut
// off that many entries with since() and search the rest, while the checks of present state read
// it directly. expect_found turns a search result into a pass or a failure, with wanted false for
// the expect-no lines. It returns true even when the check fails, because false would tell the
// caller that the line was not understood and end the run.
bool expect_found(Scenario& s, bool wanted, bool found, const std::string& what) {
  s.expect(wanted == found, what);
  return true;
}

// The part of a record past the mark.
template <typename T>
std::vector<T> since(std::vector<T> all, size_t mark) {
  // The record comes in by value, so only a copy is cut. With 5 entries and a mark of 3, the last
  // 2 remain; the min keeps a mark beyond the end within range, which leaves nothing.
  all.erase(all.begin(), all.begin() + std::min(mark, all.size()));
  return all;
}

// A plain search for part of a line: case counts, and there are no wildcards. The text has to lie
// within a single debugger line.
bool logged_since_mark(Scenario& s, const std::string& part) {
  for (const std::string& line : since(s.harness().host().debug_lines(), s.mark().log_lines))
    if (line.find(part) != std::string::npos) return true;
  return false;
}

// Clear calls stand in the same record as the notices that were shown. They are skipped so that
// taking a notice away does not count as showing one.
bool notice_shown(Scenario& s, const std::string& part) {
  for (const NoticeCall& n : since(s.harness().game().notices(), s.mark().notices))
    if (n.kind != NoticeKind::Clear && n.text.find(part) != std::string::npos) return true;
  return false;
}

// FindFirstFileW does the matching, which is why * works in the last part of the path only. One
// match is enough, so the search is closed straight away.
bool game_file_found(const Harness& harness, const std::string& relative) {
  std::wstring pattern = harness.host().game_path(backslashes(relative));
  WIN32_FIND_DATAW data;
  HANDLE h = FindFirstFileW(pattern.c_str(), &data);
  if (h == INVALID_HANDLE_VALUE) return false;
  FindClose(h);
  return true;
}

// Root calls past the mark whose text (movie_call_text) contains `part`.
size_t movie_calls_with(Scenario& s, const std::string& part) {
  size_t n = 0;
  for (const MovieRootCall& c : since(s.harness().game().movie_calls(), s.mark().movie_calls))
    if (movie_call_text(c).find(part) != std::string::npos) ++n;
  return n;
}

}  // namespace

std::vector<ScenarioCommand> expectation_commands() {
  return {
    {"mark", "[\"TEXT\"]",
     "from here on, expect-log, expect-no-log, expect-notice, expect-no-notice, expect-sound, "
     "expect-native, expect-movie-loaded, expect-player-call and the root-call counts look only at what happens after "
     "this line (TEXT is printed); the other expect lines look at the whole run. Notes what the "
     "host's allocator holds, for expect-allocator-growth",
     [](Scenario& s, const Words& a) {
       // Each number stored here is later used by since() as the count of entries to skip. A new
       // kind of event record needs a field in ScenarioMark and a line here, or its checks would
       // keep looking at the whole run.
       ScenarioMark& m = s.mark();
       m.log_lines = s.harness().host().debug_lines().size();
       m.notices = s.harness().game().notices().size();
       m.sounds = s.harness().game().sounds().size();
       m.natives = s.harness().game().native_calls().size();
       m.movie_loads = s.harness().game().movie_loads().size();
       m.movie_calls = s.harness().game().movie_calls().size();
       m.player_calls = s.harness().game().player_calls().size();
       // These two are not positions in a record but totals, which expect-allocator-growth
       // subtracts from the totals of its own moment.
       m.live_blocks = Host::live_blocks();
       m.live_bytes = Host::live_bytes();
       std::printf("harness:   mark%s%s: the expect lines below look from here\n", a.empty() ? "" : " ",
                   a.empty() ? "" : a[0].c_str());
       return true;
     }},
    {"expect-log", "\"TEXT\"", "some debugger line since the last mark contains TEXT",
     [](Scenario& s, const Words& a) {
       // The check looks at the log as it stands now and does not wait. A line that the mod writes
       // some frames later needs a frames or wait line before this one.
       return expect_found(s, true, logged_since_mark(s, a[0]), "log has \"" + a[0] + "\"");
     }},
    {"expect-no-log", "\"TEXT\"", "no debugger line since the last mark contains TEXT",
     [](Scenario& s, const Words& a) {
       return expect_found(s, false, logged_since_mark(s, a[0]), "log lacks \"" + a[0] + "\"");
     }},
    {"expect-notice", "\"TEXT\"", "some notice shown since the last mark contains TEXT",
     [](Scenario& s, const Words& a) {
       // This asks whether the notice was shown at some time since the mark; it may have been
       // cleared again by now.
       return expect_found(s, true, notice_shown(s, a[0]), "notice shown: \"" + a[0] + "\"");
     }},
    {"expect-no-notice", "\"TEXT\"", "no notice shown since the last mark contains TEXT",
     [](Scenario& s, const Words& a) {
       return expect_found(s, false, notice_shown(s, a[0]), "no notice: \"" + a[0] + "\"");
     }},
    {"expect-sound", "success|error|HASH", "a front-end sound of the set was played since the last mark",
     [](Scenario& s, const Words& a) {
       u64 hash = 0;
       if (a[0] == "success") hash = zelkor::game::FRONTEND_SOUND_SUCCESS;
       else if (a[0] == "error") hash = zelkor::game::FRONTEND_SOUND_ERROR;
       else if (!parse_u64(a[0], hash)) return false;
       // Both hashes have to match, so a sound with the same name hash from another set does not
       // count.
       bool found = false;
       for (const auto& played : since(s.harness().game().sounds(), s.mark().sounds))
         if (played.sound_hash == hash && played.set_hash == zelkor::game::FRONTEND_SOUND_SET) found = true;
       return expect_found(s, true, found, "sound played: " + a[0]);
     }},
    {"expect-file", "PATH", "a file under the game folder exists (* allowed in the last part)",
     [](Scenario& s, const Words& a) {
       return expect_found(s, true, game_file_found(s.harness(), a[0]), "file exists: " + a[0]);
     }},
    {"expect-no-file", "PATH", "no such file under the game folder (* allowed in the last part)",
     [](Scenario& s, const Words& a) {
       return expect_found(s, false, game_file_found(s.harness(), a[0]), "no file: " + a[0]);
     }},
    {"expect-native", "NAME [COUNT]", "the native was called since the last mark (COUNT times)",
     [](Scenario& s, const Words& a) {
       u64 want = 0;
       if (a.size() == 2 && !parse_u64(a[1], want)) return false;
       size_t calls = 0;
       for (const NativeCall& call : since(s.harness().game().native_calls(), s.mark().natives))
         if (call.name == a[0]) ++calls;
       // Without COUNT one call is enough; with it the number must be exact. "expect-native NAME
       // 0" therefore checks that the native was not called since the mark.
       s.expect(a.size() == 2 ? calls == want : calls > 0,
                "native " + a[0] + " called " + (a.size() == 2 ? a[1] + " times" : std::string("at least once")) +
                    " (" + std::to_string(calls) + ")");
       return true;
     }},
    {"expect-game-language", "CODE", "the game runs in that language",
     [](Scenario& s, const Words& a) {
       std::string now = s.harness().game().game_language();
       s.expect(now == a[0], "the game runs in " + a[0] + " (" + now + ")");
       return true;
     }},
    {"expect-movie-loaded", "NAME [SCENE_ID]",
     "since the last mark, the movie store's loader took a movie with a sound header under NAME "
     "(with SCENE_ID: in that scene)",
     [](Scenario& s, const Words& a) {
       u64 id = 0;
       if (a.size() == 2 && !parse_u64(a[1], id)) return false;
       // A load that was recorded but not accepted does not count. SCENE_ID is compared only when
       // the line gives it, so its starting value of 0 is not mistaken for a wanted scene.
       bool found = false;
       for (const MovieLoadRecord& load : since(s.harness().game().movie_loads(), s.mark().movie_loads))
         if (load.name == a[0] && load.accepted && (a.size() == 1 || load.scene_id == id)) found = true;
       return expect_found(s, true, found, "movie loaded as " + a[0] + (a.size() == 2 ? " in scene " + a[1] : ""));
     }},
    {"expect-movie-call", "\"TEXT\"",
     "some root call since the last mark contains TEXT, written as zelkor_set('Title', null, '1/3', ...)",
     [](Scenario& s, const Words& a) {
       return expect_found(s, true, movie_calls_with(s, a[0]) > 0, "root call " + a[0]);
     }},
    {"expect-no-movie-call", "\"TEXT\"", "no root call since the last mark contains TEXT",
     [](Scenario& s, const Words& a) {
       return expect_found(s, false, movie_calls_with(s, a[0]) > 0, "no root call " + a[0]);
     }},
    {"expect-last-movie-call", "\"TEXT\"", "the latest root call contains TEXT",
     [](Scenario& s, const Words& a) {
       std::vector<MovieRootCall> calls = s.harness().game().movie_calls();
       // The whole record is read here, so this line can pass on a call made before the mark. With
       // no calls at all, "(none)" takes the place of the text and appears in the message.
       std::string last = calls.empty() ? std::string("(none)") : movie_call_text(calls.back());
       s.expect(last.find(a[0]) != std::string::npos, "last root call " + a[0] + " (" + last + ")");
       return true;
     }},
    {"expect-movie-calls", "N [\"TEXT\"]", "exactly N root calls since the last mark (containing TEXT)",
     [](Scenario& s, const Words& a) {
       u64 want = 0;
       if (!parse_u64(a[0], want)) return false;
       // An empty text is found in every string, so without TEXT each root call since the mark is
       // counted. After two calls of which one contains Title, both "expect-movie-calls 2" and
       // "expect-movie-calls 1 Title" pass.
       size_t got = movie_calls_with(s, a.size() == 2 ? a[1] : std::string());
       s.expect(got == want, a[0] + " root call(s)" + (a.size() == 2 ? " with " + a[1] : std::string()) + " (" +
                                 std::to_string(got) + ")");
       return true;
     }},
    {"expect-modifier", "NAME|none [STRENGTH]", "the game's active timecycle modifier (at that strength)",
     [](Scenario& s, const Words& a) {
       f32 strength = 0;
       // "none" together with a strength is refused as a line that makes no sense, rather than
       // counted as a failed check.
       if (a.size() == 2 && (a[0] == "none" || !parse_f32(a[1], strength))) return false;
       // "none" is passed as an empty name. A missing STRENGTH is passed as a null pointer and not
       // as 0, because 0 is a strength that a line may ask for.
       bool ok = timecycle_modifier_is(a[0] == "none" ? std::string() : a[0], a.size() == 2 ? &strength : nullptr);
       s.expect(ok, "modifier " + a[0] + (a.size() == 2 ? " at " + a[1] : "") + " (" + timecycle_summary() + ")");
       return true;
     }},
    {"expect-timecycle-files", "HELD [LOADED]",
     "the game holds HELD modifier files now (and has loaded LOADED in all)",
     [](Scenario& s, const Words& a) {
       u64 held = 0, loaded = 0;
       if (!parse_u64(a[0], held) || (a.size() == 2 && !parse_u64(a[1], loaded))) return false;
       TimecycleState state = timecycle_state();
       // HELD is compared with the files held at this moment, LOADED with the running total of
       // loads. A file that was loaded and released again therefore shows only in the second
       // number.
       bool ok = state.files_held == held && (a.size() == 1 || state.loads == loaded);
       s.expect(ok, "timecycle files held " + a[0] + (a.size() == 2 ? ", loaded " + a[1] : "") + " (" +
                        timecycle_summary() + ")");
       return true;
     }},
    {"expect-clean", "",
     "the fake game holds nothing of the mods: no movie scene, modifier or modifier file, no "
     "notice on screen, the player's controls not held, the player neither invincible nor under a weapon-slot "
     "limit",
     [](Scenario& s, const Words&) {
       std::vector<std::string> left = s.harness().game().leftovers();
       std::string what = "nothing left in the game";
       // The first item opens the bracket and the later ones follow a comma; the bracket is closed
       // below only if there was an item. Two leftovers give "nothing left in the game (left: A,
       // B)".
       for (size_t i = 0; i < left.size(); ++i) what += (i == 0 ? " (left: " : ", ") + left[i];
       s.expect(left.empty(), left.empty() ? what : what + ")");
       return true;
     }},
    {"expect-allocator-growth", "BLOCKS [BYTES]",
     "the host's allocator holds BLOCKS more blocks (and BYTES more bytes) than at the last mark; "
     "0 after reloads: the mod keeps nothing from one load to the next",
     [](Scenario& s, const Words& a) {
       long long blocks = 0, bytes = 0;
       // The numbers are signed, so a line can also expect the allocator to hold less than at the
       // mark, as in "-2".
       if (!parse_i64(a[0], blocks) || (a.size() == 2 && !parse_i64(a[1], bytes))) return false;
       // With 100 blocks at the mark and 103 now, the growth is 3. Before a mark line the stored
       // totals are 0, so the growth is then everything the allocator holds. The match is exact,
       // not an upper limit.
       long long grew_blocks = Host::live_blocks() - s.mark().live_blocks;
       long long grew_bytes = Host::live_bytes() - s.mark().live_bytes;
       bool ok = grew_blocks == blocks && (a.size() == 1 || grew_bytes == bytes);
       s.expect(ok, "the host's allocator grew by " + a[0] + " block(s)" +
                        (a.size() == 2 ? " and " + a[1] + " byte(s)" : std::string()) + " since the mark (" +
                        std::to_string(grew_blocks) + " block(s), " + std::to_string(grew_bytes) + " byte(s))");
       return true;
     }},
    {"expect-frames-ok", "", "every frame so far passed the registers through",
     [](Scenario& s, const Words&) {
       // bad_frames covers the run from its start, so a mark does not wipe out an earlier bad
       // frame.
       s.expect(s.harness().bad_frames() == 0, "every frame passed the registers through");
       return true;
     }},
  };
}

}  // namespace zk_harness
