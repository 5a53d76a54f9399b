// gallery.html: one self-contained page that shows the feed in a browser. It
// loads nothing but the posts' pictures, by their "media/" paths, so it works
// when opened from the feed folder.
#pragma once

#include "src/feed/feed.h"

namespace zelkor {

// & < > " ' as character references; everything else kept.
void append_html_escaped(String& out, Str text);
String html_escape(Str text);

// The whole page for the feed, posts newest first.
String gallery_html(const Feed& feed);

}  // namespace zelkor
