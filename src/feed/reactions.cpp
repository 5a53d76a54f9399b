/*
 * Schedules a contact's reaction to a post and later turns it into a stored reaction, a like and a
 * notice. report_send calls send_to_contact, which queues an entry with a due time in
 * feed.pending. deliver_reactions, given the current time, takes due entries out of that queue,
 * adds them to their posts and saves the feed. The pending queue and the post's own reactions
 * together keep a contact to one reaction per post. Both steps raise feed.revision, so pages that
 * watch it notice the change.
 */
#include "src/feed/reactions.h"

#include "src/feed/feed_files.h"
#include "zelkor-rt/base/fmt.h"

namespace zelkor {

namespace {
constexpr const char* CONTACTS[CONTACT_COUNT] = {
    "Lucia", "Jason", "Cal Hampton", "Boobie Ike", "Dre'Quan", "Brian Heder", "Raul Bautista",
};
}  // namespace

// An index of CONTACT_COUNT or more fails the check before the array is read.
Str contact_name(u32 index) {
  ZK_CHECK(index < CONTACT_COUNT, "contact out of range");
  return CONTACTS[index];
}

Str partner_of(Profile profile) { return profile == Profile::Lucia ? Str("Jason") : Str("Lucia"); }

bool has_reacted(const Post& post, Str contact) {
  for (const Reaction& reaction : post.reactions)
    if (reaction.contact.view().eq_ignore_case(contact)) return true;
  return false;
}

bool has_pending_reaction(const Feed& feed, u64 post_id, Str contact) {
  for (const PendingReaction& pending : feed.pending)
    if (pending.post_id == post_id && pending.contact.view().eq_ignore_case(contact)) return true;
  return false;
}

// Both refusals come before anything is written, so a false return leaves the feed and its
// revision as they were.
bool send_to_contact(Feed& feed, u64 id, Str contact, u64 now_ms) {
  const Post* post = find_post(feed, id);
  if (!post || has_reacted(*post, contact)) return false;
  if (has_pending_reaction(feed, id, contact)) return false;
  // The delay is worked out from the arguments, so the same post, time and spelling of the name
  // give the same delay. For id 1, now_ms 1000 and "Jason" the start value is 131 ^ 1000 = 875.
  u64 hash = (id * 131) ^ now_ms;
  for (char c : contact) hash = hash * 31 + u8(c);
  // The remainder runs from 0 to 2500, so the delay is 2500 to 5000 ms. The "Jason" example leaves
  // 1750, which gives a delay of 4250 and a due time of 5250.
  u64 delay = 2500 + hash % 2501;
  // Near the top of the range the due time stops at U64_MAX; a wrapped sum would be a small number
  // and fall due at once.
  u64 due = now_ms > U64_MAX - delay ? U64_MAX : now_ms + delay;
  PendingReaction pending;
  pending.contact = String(contact);
  pending.post_id = id;
  pending.due_ms = due;
  feed.pending.push(std::move(pending));
  ++feed.revision;
  return true;
}

void report_send(Feed& feed, const FeedSeams& env, u64 id, Str contact, u64 now_ms) {
  String id_text = u64_text(id);
  if (send_to_contact(feed, id, contact, now_ms)) {
    env.play_sound(env.context, true);
    env.show_notice(env.context, cat("Sent Pictavo #", id_text, " to ", contact, "!"));
    return;
  }
  env.play_sound(env.context, false);
  // A refused send changed nothing, so looking again finds the reason. The tests run in the order
  // send_to_contact uses, which leaves a pending reaction as the one cause for the last branch.
  const Post* post = find_post(feed, id);
  if (!post) env.show_notice(env.context, "No Pictavo post selected.");
  else if (has_reacted(*post, contact))
    env.show_notice(env.context, cat(contact, " already reacted to #", id_text, "."));
  else
    env.show_notice(env.context, cat("Already sent #", id_text, " to ", contact, "."));
}

void deliver_reactions(Feed& feed, const FeedSeams& env, u64 now_ms) {
  // What a notice needs is kept apart from the post, so the sounds and notices can wait until the
  // loop and the save are done.
  struct Delivery {
    String contact;
    PostKind kind;
  };
  Vec<Delivery> delivered;
  // The index moves on only past entries that are not due yet; removing one puts another entry, if
  // there is one, at the same index.
  for (usize i = 0; i < feed.pending.size();) {
    if (feed.pending[i].due_ms > now_ms) {
      ++i;
      continue;
    }
    PendingReaction due = std::move(feed.pending[i]);
    feed.pending.remove_at(i);
    ++feed.revision;
    Post* post = find_post(feed, due.post_id);
    // The post may have been deleted or have gained this reaction since the send. The entry is
    // already out of the queue, so it is dropped without a like or a notice.
    if (!post || has_reacted(*post, due.contact)) continue;
    Reaction reaction;
    reaction.contact = due.contact;
    reaction.emoji = String("<3");
    post->reactions.push(std::move(reaction));
    post->likes = add_saturating(post->likes, 1);
    // The name was copied into the reaction above, so it can be moved here as its last use.
    delivered.push(Delivery{std::move(due.contact), post->kind});
  }
  if (delivered.empty()) return;
  save_feed(feed, env);
  for (const Delivery& d : delivered) {
    env.play_sound(env.context, true);
    env.show_notice(env.context, cat(d.contact, " reacted <3 to your ",
                                     d.kind == PostKind::Reel ? "Reel" : "Pictavo post", "!"));
  }
}

String reactions_text(const Vec<Reaction>& reactions) {
  if (reactions.empty()) return String("No reactions yet");
  String out;
  for (usize i = 0; i < reactions.size(); ++i) {
    if (i != 0) out.append(", ");
    out.append(reactions[i].contact);
    out.push(' ');
    out.append(reactions[i].emoji);
  }
  return out;
}

}  // namespace zelkor
