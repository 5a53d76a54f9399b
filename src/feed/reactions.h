// Sending posts to contacts and the reactions that come back a few seconds
// later (2.5 to 5.0 s, derived from the post, the time and the name).
#pragma once

#include "src/feed/feed.h"
#include "src/feed/feed_seams.h"

namespace zelkor {

constexpr u32 CONTACT_COUNT = 7;
Str contact_name(u32 index);  // in the contact page's order; index < CONTACT_COUNT
Str partner_of(Profile profile);  // "Jason" for Lucia, "Lucia" otherwise

// Contact names are compared ignoring the case of A-Z.
bool has_reacted(const Post& post, Str contact);
bool has_pending_reaction(const Feed& feed, u64 post_id, Str contact);

// Schedules a reaction; false when the post is gone, the contact already
// reacted or a reaction from it is already pending. Does not save.
bool send_to_contact(Feed& feed, u64 id, Str contact, u64 now_ms);

// A send chosen in the menu, with its sound and notice.
void report_send(Feed& feed, const FeedSeams& env, u64 id, Str contact, u64 now_ms);

// The feed task's reaction step: delivers every due reaction, saves once when
// any arrived, then one sound and notice per delivery.
void deliver_reactions(Feed& feed, const FeedSeams& env, u64 now_ms);

// "No reactions yet", or "Lucia <3, Cal Hampton <3".
String reactions_text(const Vec<Reaction>& reactions);

}  // namespace zelkor
