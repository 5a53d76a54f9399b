// The gallery page: head and style sheet, top bar with one tab per profile,
// the two banners, the cards and the script.
//
// [SECTION] Escaping
// [SECTION] Style sheet and script
// [SECTION] Cards
// [SECTION] Page
#include "src/feed/gallery_page.h"

#include "src/feed/counts.h"
#include "zelkor-rt/base/float_text.h"
#include "zelkor-rt/base/fmt.h"

namespace zelkor {

// [SECTION] Escaping -----------------------------------------------------------------

void append_html_escaped(String& out, Str text) {
  // Works byte by byte, so UTF-8 text passes through unchanged: the bytes of a multi-byte
  // character are all 0x80 or above and fall to the default case. Both quote characters are
  // replaced, which lets the result stand in element text or in an attribute quoted either way.
  // Text must pass through once only, because a second pass would escape the & of the first and
  // the browser would show the reference instead of the character.
  for (char c : text) {
    switch (c) {
      case '&': out.append("&amp;"); break;
      case '<': out.append("&lt;"); break;
      case '>': out.append("&gt;"); break;
      case '"': out.append("&quot;"); break;
      case '\'': out.append("&#39;"); break;
      default: out.push(c);
    }
  }
}

// For text that is needed more than once: append_card escapes a caption here and puts the same
// result in the picture's alt text and in the paragraph.
String html_escape(Str text) {
  String out;
  append_html_escaped(out, text);
  return out;
}

namespace {

// [SECTION] Style sheet and script ---------------------------------------------------

constexpr const char* STYLE =
    ":root{--bg:#0b0d12;--surface:#141821;--surface2:#1c2230;--border:#283044;--text:#f3f5fa;"
    "--muted:#9aa6be;--accent:#ff4d8d;--accent2:#ffb84d;--jason:#3b82f6;--lucia:#ec4899}\n"
    "*,*::before,*::after{box-sizing:border-box}\n"
    "body{margin:0;min-height:100vh;background:radial-gradient(ellipse at top,#171d2c,var(--bg) 70%)"
    " var(--bg);color:var(--text);font-family:system-ui,-apple-system,\"Segoe UI\",Roboto,"
    "\"Helvetica Neue\",Arial,sans-serif}\n"
    ".topbar{position:sticky;top:0;z-index:10;display:flex;flex-wrap:wrap;align-items:center;"
    "justify-content:space-between;gap:12px;padding:14px 22px;background:rgba(11,13,18,0.78);"
    "-webkit-backdrop-filter:blur(12px);backdrop-filter:blur(12px);"
    "border-bottom:1px solid var(--border)}\n"
    ".brand{font-size:20px;font-weight:800;background:linear-gradient(90deg,var(--accent),"
    "var(--accent2));-webkit-background-clip:text;background-clip:text;color:transparent}\n"
    ".tabs{display:flex;flex-wrap:wrap;gap:8px}\n"
    ".tab{border:1px solid var(--border);border-radius:999px;padding:7px 14px;background:"
    "var(--surface);color:var(--muted);font:inherit;font-size:13px;font-weight:600;cursor:pointer}\n"
    ".tab.active{background:linear-gradient(90deg,var(--accent),#ff7a59);color:#fff;"
    "border-color:transparent}\n"
    ".container{max-width:1080px;margin:0 auto;padding:22px 18px 40px}\n"
    ".muted{color:var(--muted);font-weight:400;font-size:14px}\n"
    ".profile-banner{display:none}\n"
    ".profile-banner.visible{display:flex;align-items:center;justify-content:space-between;"
    "flex-wrap:wrap;gap:16px;margin-bottom:20px;padding:18px 20px;background:var(--surface);"
    "border:1px solid var(--border);border-radius:16px}\n"
    ".profile-left{display:flex;align-items:center;gap:14px}\n"
    ".avatar{width:40px;height:40px;flex:none;border-radius:50%;display:flex;align-items:center;"
    "justify-content:center;font-weight:800;font-size:14px;color:#fff}\n"
    ".avatar-lg{width:58px;height:58px;font-size:19px}\n"
    ".avatar-jason{background:linear-gradient(135deg,#2563eb,#06b6d4)}\n"
    ".avatar-lucia{background:linear-gradient(135deg,#db2777,#f97316)}\n"
    ".avatar-leonida{background:linear-gradient(135deg,#7c3aed,#14b8a6)}\n"
    ".profile-name{font-size:18px;font-weight:700}\n"
    ".profile-bio{margin-top:4px;color:var(--muted);font-size:13px}\n"
    ".stats{display:flex;gap:22px}\n"
    ".stat{text-align:center}\n"
    ".stat-val{font-size:18px;font-weight:800}\n"
    ".stat-lbl{margin-top:2px;color:var(--muted);font-size:11px;text-transform:uppercase;"
    "letter-spacing:0.06em}\n"
    ".grid{display:grid;grid-template-columns:repeat(auto-fill,minmax(310px,1fr));gap:18px}\n"
    ".card{background:var(--surface);border:1px solid var(--border);border-radius:16px;"
    "overflow:hidden}\n"
    ".card.hidden{display:none}\n"
    ".card-head{display:flex;align-items:center;gap:10px;padding:12px 14px}\n"
    ".head-meta{flex:1;min-width:0}\n"
    ".handle{font-weight:700;font-size:14px}\n"
    ".submeta{color:var(--muted);font-size:12px;margin-top:2px}\n"
    ".post-id{color:var(--muted);font-size:12px;font-weight:600}\n"
    ".media-box{position:relative;aspect-ratio:16/9;background:#05060a;overflow:hidden}\n"
    ".post-img{display:block;width:100%;height:100%;object-fit:cover}\n"
    ".media-placeholder{aspect-ratio:16/9;display:flex;flex-direction:column;align-items:center;"
    "justify-content:center;gap:6px;background:linear-gradient(135deg,var(--surface2),#10131b)}\n"
    ".ph-icon{color:var(--accent2);font-size:26px;font-weight:800;letter-spacing:0.08em}\n"
    ".ph-text{color:var(--muted);font-size:12px}\n"
    ".badge{position:absolute;top:10px;left:10px;padding:3px 9px;border-radius:999px;"
    "background:rgba(0,0,0,0.6);color:#fff;font-size:11px;font-weight:700;letter-spacing:0.06em}\n"
    ".badge-reel{background:rgba(236, 72, 153, 0.9)}\n"
    ".reel-toggle{position:absolute;right:10px;bottom:10px;padding:4px 12px;border:none;"
    "border-radius:999px;background:rgba(0,0,0,0.65);color:#fff;font:inherit;font-size:12px;"
    "cursor:pointer}\n"
    ".frame-pill{position:absolute;left:10px;bottom:10px;padding:3px 9px;border-radius:999px;"
    "background:rgba(0,0,0,0.6);color:#fff;font-size:11px}\n"
    ".card-body{padding:12px 14px 14px}\n"
    ".likes-row{display:flex;justify-content:space-between;align-items:center;font-weight:700;"
    "font-size:14px}\n"
    ".kind-tag{color:var(--muted);font-size:11px;text-transform:uppercase;letter-spacing:0.08em}\n"
    ".caption{margin:8px 0 0;font-size:14px;line-height:1.45;overflow-wrap:anywhere}\n"
    ".reactions{display:flex;flex-wrap:wrap;gap:6px;margin-top:10px}\n"
    ".rx-chip{padding:3px 10px;border-radius:999px;background:var(--surface2);"
    "border:1px solid var(--border);font-size:12px}\n"
    ".empty{margin:30px 0;padding:34px 20px;text-align:center;color:var(--muted);"
    "border:1px dashed var(--border);border-radius:16px}\n";

// The slug ties tabs, cards and banners together: selectProfile compares it with data-tab and
// data-profile and finds the banner by its id. 'all' has no banner, so it only hides the visible
// one and shows every card. A Reel with two or more frames gets its own 400 ms timer, matching the
// least gap reel_step leaves between frames. The timer keeps firing while paused but does nothing,
// so playing resumes from the same frame. With 3 frames the index runs 0, 1, 2, 0 and the pill
// 1/3, 2/3, 3/3, 1/3.
constexpr const char* SCRIPT =
    "function selectProfile(slug){\n"
    "  document.querySelectorAll('.tab').forEach(function(tab){\n"
    "    tab.classList.toggle('active', tab.getAttribute('data-tab') === slug);\n"
    "  });\n"
    "  document.querySelectorAll('.profile-banner').forEach(function(banner){\n"
    "    banner.classList.remove('visible');\n"
    "  });\n"
    "  var banner = document.getElementById('banner-' + slug);\n"
    "  if (banner) { banner.classList.add('visible'); }\n"
    "  document.querySelectorAll('.card').forEach(function(card){\n"
    "    var shown = slug === 'all' || card.getAttribute('data-profile') === slug;\n"
    "    card.classList.toggle('hidden', !shown);\n"
    "  });\n"
    "}\n"
    "function toggleReel(btn){\n"
    "  var box = btn.closest('.reel-box');\n"
    "  if (!box) { return; }\n"
    "  var playing = box.getAttribute('data-playing') === '1';\n"
    "  box.setAttribute('data-playing', playing ? '0' : '1');\n"
    "  btn.textContent = playing ? 'Play' : 'Pause';\n"
    "}\n"
    "document.querySelectorAll('.reel-box').forEach(function(box){\n"
    "  var frames = (box.getAttribute('data-frames') || '').split('|').filter(function(f){\n"
    "    return f.length > 0;\n"
    "  });\n"
    "  if (frames.length < 2) { return; }\n"
    "  var img = box.querySelector('.post-img');\n"
    "  var pill = box.querySelector('.frame-pill');\n"
    "  var index = 0;\n"
    "  setInterval(function(){\n"
    "    if (box.getAttribute('data-playing') !== '1') { return; }\n"
    "    index = (index + 1) % frames.length;\n"
    "    if (img) { img.src = frames[index]; }\n"
    "    if (pill) { pill.textContent = (index + 1) + '/' + frames.length; }\n"
    "  }, 400);\n"
    "});\n";

// [SECTION] Cards ----------------------------------------------------------------------

void append_picture(String& out, Str file, Str caption) {
  // The file path arrives raw and is escaped here, while the caption must already be escaped by
  // the caller.
  out.append("<img class=\"post-img\" src=\"");
  append_html_escaped(out, file);
  out.append("\" alt=\"");
  out.append(caption);
  // A picture that fails to load hides itself. The surrounding media-box keeps its 16:9 shape and
  // dark background from the style sheet, so the card does not collapse and the badge stays in
  // place.
  out.append("\" onerror=\"this.style.display='none'\"/>");
}

// Picks one of three layouts by the number of files: a placeholder for none, a still picture for a
// photo or a single frame, and a player for a Reel with two or more frames. The caption is passed
// on as already escaped text.
void append_media(String& out, const Post& post, Str caption) {
  usize count = post.media_files.size();
  // A post can have no files, since post_photo and post_reel add the post even when no picture
  // could be captured or written. This return also guards the media_files[0] reads below.
  if (count == 0) {
    out.append("<div class=\"media-placeholder\"><div class=\"ph-icon\">");
    out.append(post.kind == PostKind::Reel ? "REEL" : "CAM");
    out.append("</div><div class=\"ph-text\">");
    out.append(kind_word(post.kind));
    out.append(" #");
    append_u64(out, post.id);
    out.append(" (Metadata Only)</div></div>");
    return;
  }
  // A Reel with one frame has nothing to play, so it gets no button or frame pill and only its
  // badge differs from a photo's. A photo shows its first file, however many are listed.
  if (post.kind == PostKind::Photo || count == 1) {
    out.append("<div class=\"media-box\">");
    append_picture(out, post.media_files[0], caption);
    out.append(post.kind == PostKind::Reel ? "<span class=\"badge badge-reel\">REEL</span>"
                                           : "<span class=\"badge\">PHOTO</span>");
    out.append("</div>");
    return;
  }
  // The script splits data-frames at '|', a character Windows does not allow in file names. The
  // browser resolves the character references before getAttribute returns, so the script gets the
  // plain paths back. Two frames of Reel 7 give "media/reel_7_00.bmp|media/reel_7_01.bmp".
  out.append("<div class=\"media-box reel-box\" data-frames=\"");
  for (usize i = 0; i < count; ++i) {
    if (i != 0) out.push('|');
    append_html_escaped(out, post.media_files[i]);
  }
  // data-playing holds the state that toggleReel flips and the timer reads. The starting value 1
  // has to agree with the button's first label, Pause, or the label would be wrong until the first
  // click.
  out.append("\" data-playing=\"1\">");
  // Frame 0 and the pill's "1/" match the script's starting index of 0, so the first timer tick
  // moves on to the second frame.
  append_picture(out, post.media_files[0], caption);
  out.append(
      "<span class=\"badge badge-reel\">REEL</span><button class=\"reel-toggle\" type=\"button\" "
      "onclick=\"toggleReel(this)\">Pause</button><span class=\"frame-pill\">1/");
  append_u64(out, count);
  out.append("</span></div>");
}

// Builds one card from top to bottom: header, media, likes, caption, reactions. The profile's slug
// is written twice, as the data-profile value that selectProfile filters on and as the end of the
// avatar class that picks the colours in STYLE, so a new slug needs a matching avatar rule.
void append_card(String& out, const Post& post) {
  const ProfileInfo& info = profile_info(post.profile);
  // Escaped once here for both uses below; append_media and the paragraph append it as it is.
  String caption = html_escape(post.caption);
  out.append("<article class=\"card\" data-profile=\"");
  out.append(info.slug);
  out.append("\"><header class=\"card-head\"><div class=\"avatar avatar-");
  out.append(info.slug);
  out.append("\">");
  out.append(info.initials);
  out.append("</div><div class=\"head-meta\"><div class=\"handle\">");
  append_html_escaped(out, info.handle);
  out.append("</div><div class=\"submeta\">");
  append_html_escaped(out, post.clock);
  out.append(" &middot; X:");
  // Coordinates are written with no decimals, which keeps the line under the handle short.
  append_fixed(out, post.x, 0);
  out.append(" Y:");
  append_fixed(out, post.y, 0);
  out.append(" Z:");
  append_fixed(out, post.z, 0);
  out.append("</div></div><div class=\"post-id\">#");
  append_u64(out, post.id);
  out.append("</div></header>");
  append_media(out, post, caption);
  // The two references are U+2764, a heart, and U+FE0F, the variation selector that asks for the
  // emoji form instead of the plain text glyph.
  out.append("<div class=\"card-body\"><div class=\"likes-row\"><span>&#10084;&#65039; ");
  append_count(out, post.likes, "like", "likes");
  out.append("</span><span class=\"kind-tag\">");
  out.append(kind_word(post.kind));
  out.append("</span></div><p class=\"caption\"><strong>");
  append_html_escaped(out, info.handle);
  out.append("</strong> ");
  out.append(caption);
  out.append("</p>");
  // Without reactions the row is left out altogether, since an empty one would still add its top
  // margin to the card.
  if (!post.reactions.empty()) {
    out.append("<div class=\"reactions\">");
    for (const Reaction& reaction : post.reactions) {
      out.append("<span class=\"rx-chip\">");
      append_html_escaped(out, reaction.contact);
      out.push(' ');
      // The comparison needs the raw text: once escaped, the "<" would be a character reference
      // and "<3" would no longer match. Other reactions are escaped like the contact's name.
      if (reaction.emoji == "<3") out.append("&#10084;&#65039;");
      else append_html_escaped(out, reaction.emoji);
      out.append("</span>");
    }
    out.append("</div>");
  }
  out.append("</div></article>");
}

// [SECTION] Page -----------------------------------------------------------------------

void append_tab(String& out, Str slug, Str label, u64 count, bool active) {
  // The slug goes unescaped into an attribute and into a script string inside onclick, so it must
  // stay a plain word without quotes or markup. gallery_html passes literals such as "jason",
  // which must equal the slugs that profile_info gives for the cards and banners, or the tab would
  // show no cards.
  out.append(active ? "<button class=\"tab active\" data-tab=\"" : "<button class=\"tab\" data-tab=\"");
  out.append(slug);
  out.append("\" onclick=\"selectProfile('");
  out.append(slug);
  out.append("')\">");
  out.append(label);
  out.append(" (");
  append_u64(out, count);
  out.append(")</button>");
}

// One figure above its label. The label is chosen by count_word from the same value, so number and
// wording agree.
void append_stat(String& out, u64 value, Str one, Str many) {
  out.append("<div class=\"stat\"><div class=\"stat-val\">");
  append_u64(out, value);
  out.append("</div><div class=\"stat-lbl\">");
  out.append(count_word(value, one, many));
  out.append("</div></div>");
}

// The banner starts hidden, because the profile-banner class alone means display:none;
// selectProfile adds the visible class when the tab with the same slug is chosen. The figures come
// from profile_stats over the whole feed.
void append_banner(String& out, const Feed& feed, Profile profile) {
  const ProfileInfo& info = profile_info(profile);
  ProfileStats stats = profile_stats(feed, profile);
  out.append("<section class=\"profile-banner\" id=\"banner-");
  out.append(info.slug);
  out.append("\"><div class=\"profile-left\"><div class=\"avatar avatar-lg avatar-");
  out.append(info.slug);
  out.append("\">");
  out.append(info.initials);
  out.append("</div><div><div class=\"profile-name\">");
  out.append(info.name);
  out.append(" <span class=\"muted\">");
  append_html_escaped(out, info.handle);
  out.append("</span></div><div class=\"profile-bio\">");
  append_html_escaped(out, info.bio);
  out.append("</div></div></div><div class=\"stats\">");
  append_stat(out, stats.photos, "Photo", "Photos");
  append_stat(out, stats.reels, "Reel", "Reels");
  append_stat(out, stats.likes, "Like", "Likes");
  out.append("</div></section>\n");
}

// The number shown in a profile's tab, taken from the same profile_stats as its banner, so the tab
// equals the banner's photos plus Reels.
u64 profile_posts(const Feed& feed, Profile profile) {
  ProfileStats stats = profile_stats(feed, profile);
  // The cast is applied before the addition, so the sum is done in 64 bits.
  return u64(stats.photos) + stats.reels;
}

}  // namespace

// Writes the page in document order into one string and returns it; saving it is left to the
// caller. The feed is only read.
String gallery_html(const Feed& feed) {
  String out;
  // A starting estimate, not a limit: 16,384 bytes for the fixed parts and 1,536 for each card, so
  // 10 posts reserve 31,744 bytes and spare most of the regrowing.
  out.reserve(16384 + feed.posts.size() * 1536);
  // The title holds an em dash as three UTF-8 bytes, so the charset declaration has to stay ahead
  // of it.
  out.append(
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\"/>\n"
      "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\"/>\n"
      "<title>Better Pictavo \xE2\x80\x94 Leonida Feed</title>\n<style>\n");
  // Goes in unescaped, as does SCRIPT below: browsers do not resolve character references inside
  // style and script elements. Neither text may contain its own closing tag, which would end the
  // element early.
  out.append(STYLE);
  out.append("</style>\n</head>\n<body>\n<header class=\"topbar\"><div class=\"brand\">Better "
             "Pictavo</div><nav class=\"tabs\">");
  // The "all" tab is the active one, which agrees with the rest of the page as written: no card is
  // hidden and no banner is visible. The page is therefore right before any click.
  append_tab(out, "all", "All", feed.posts.size(), true);
  append_tab(out, "jason", profile_info(Profile::Jason).handle,
             profile_posts(feed, Profile::Jason), false);
  append_tab(out, "lucia", profile_info(Profile::Lucia).handle,
             profile_posts(feed, Profile::Lucia), false);
  // Leonida is the profile a post gets when the player's model is neither Jason's nor Lucia's. Its
  // tab appears only once it has posts, whereas the other two are shown even with a count of 0.
  u64 leonida = profile_posts(feed, Profile::Leonida);
  if (leonida > 0)
    append_tab(out, "leonida", profile_info(Profile::Leonida).handle, leonida, false);
  out.append("</nav></header>\n<main class=\"container\">\n");
  // Leonida gets no banner. Its tab still filters the cards, because the script checks that a
  // banner was found before showing it.
  append_banner(out, feed, Profile::Jason);
  append_banner(out, feed, Profile::Lucia);
  if (feed.posts.empty())
    out.append(
        "<div class=\"empty\">No Pictavo posts yet. Take a Photo or record a Reel in GTA VI (the "
        "keys are in the Photo/Screenshot menu)!</div>\n");
  out.append("<section class=\"grid\" id=\"feed-grid\">\n");
  // Counts down from the size and reads i - 1, because an unsigned index could never drop below 0
  // to end the loop. Three posts are read as 2, 1, 0, and an empty feed skips the loop.
  for (usize i = feed.posts.size(); i > 0; --i) {
    append_card(out, feed.posts[i - 1]);
    out.push('\n');
  }
  out.append("</section>\n</main>\n<script>\n");
  // The script comes after the cards because it looks up the Reel boxes as soon as it runs; placed
  // in the head it would find none and no Reel would play.
  out.append(SCRIPT);
  out.append("</script>\n</body>\n</html>\n");
  return out;
}

}  // namespace zelkor
