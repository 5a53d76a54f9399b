#include "zelkor/speech/layout.h"

#include "zelkor-rt/base/math.h"

namespace zelkor {

namespace {

constexpr f64 MIN_DEPTH = 0.1;      // nearer than this to the camera does not project
constexpr f64 FALLBACK_FOV = 50.0;  // a field of view outside 1..170 degrees reads as this
constexpr f64 LINE_EM = 1.3;
constexpr i32 ROUNDING_SLACK = 2;   // across a box, for the player's rounding of glyph places
constexpr f32 EDGE_SLACK = 0.5f;
constexpr i32 MARGIN = 16;          // kept free at the stage's edges
constexpr i32 GAP = 6;              // between two bubbles, two subtitles
constexpr i32 BUBBLE_WIDTH = 420;   // the widest bubble at size 1
constexpr i32 SUBTITLE_WIDTH = 1400;
constexpr i32 SUBTITLE_BOTTOM = 64;  // above the stage's lower edge

f64 radians(f64 degrees) { return degrees * (PI / 180.0); }

i32 round_i32(f64 v) { return v >= 0 ? i32(v + 0.5) : -i32(-v + 0.5); }

i32 clamp_i32(i32 v, i32 lo, i32 hi) { return v < lo ? lo : v > hi ? hi : v; }

i32 bubble_tail(f64 font) { return round_i32(font * 0.5); }

i32 box_pad(f64 font) { return round_i32(font * 0.5); }

i32 ceil_i32(f64 v) {
  i32 whole = i32(v);
  return whole < v ? whole + 1 : whole;
}

}  // namespace

// [SECTION] Projection
Projected project(const CameraPose& camera, Vec3 point, f32 max_distance) {
  Projected out;
  f64 dx = f64(point.x) - camera.position.x, dy = f64(point.y) - camera.position.y,
      dz = f64(point.z) - camera.position.z;
  f64 distance = sqrt_f64(dx * dx + dy * dy + dz * dz);
  if (distance > f64(max_distance)) {
    out.sight = Sight::TooFar;
    return out;
  }
  // Yaw turns about the up axis (0 looks along +y), pitch raises the view;
  // the game's cameras do not roll for the lines' purposes.
  SinCos pitch = sin_cos(radians(camera.rotation.x));
  SinCos yaw = sin_cos(radians(camera.rotation.z));
  f64 fx = -yaw.sin * pitch.cos, fy = yaw.cos * pitch.cos, fz = pitch.sin;  // forward
  f64 rx = yaw.cos, ry = yaw.sin;                                           // right (level)
  f64 ux = yaw.sin * pitch.sin, uy = -yaw.cos * pitch.sin, uz = pitch.cos;  // up = right x forward
  f64 depth = dx * fx + dy * fy + dz * fz;
  out.depth = f32(depth);
  if (!(depth >= MIN_DEPTH)) return out;  // Behind (NaN too)
  f64 fov = camera.fov;
  if (!(fov >= 1.0 && fov <= 170.0)) fov = FALLBACK_FOV;
  SinCos half = sin_cos(radians(fov) / 2);
  f64 tan_half = half.sin / half.cos;
  f64 aspect = f64(SPEECH_STAGE_W) / f64(SPEECH_STAGE_H);
  f64 nx = (dx * rx + dy * ry) / (depth * tan_half * aspect);
  f64 ny = (dx * ux + dy * uy + dz * uz) / (depth * tan_half);
  out.x = f32((1.0 + nx) * (SPEECH_STAGE_W / 2));
  out.y = f32((1.0 - ny) * (SPEECH_STAGE_H / 2));
  // Half a unit of slack: a point on the edge stays on it through rounding.
  bool inside = out.x >= -EDGE_SLACK && out.x <= f32(SPEECH_STAGE_W) + EDGE_SLACK && out.y >= -EDGE_SLACK &&
                out.y <= f32(SPEECH_STAGE_H) + EDGE_SLACK;
  out.sight = inside ? Sight::OnScreen : Sight::OffScreen;
  return out;
}

// [SECTION] Bubble or subtitle
Placement choose_placement(SpeechMode mode, SpeakerKind kind, Opt<Sight> sight, bool in_sight) {
  if (kind == SpeakerKind::Ambient) return Placement::Subtitle;
  if (sight && *sight == Sight::TooFar) return Placement::Hidden;
  bool bubble = sight && *sight == Sight::OnScreen && in_sight;
  switch (mode) {
    case SpeechMode::Subtitle: return Placement::Subtitle;
    case SpeechMode::Bubble: return bubble ? Placement::Bubble : Placement::Hidden;
    default: return bubble ? Placement::Bubble : Placement::Subtitle;
  }
}

// [SECTION] Placement
WrappedText wrap_for_box(Str text, f64 font, i32 max_w, u32 max_lines, SpeechWrapCache* cache) {
  f64 width = f64(max_w - 2 * box_pad(font) - ROUNDING_SLACK);
  return cache ? cache->wrap(text, font, width, max_lines) : wrap_speech_text(text, font, width, max_lines);
}

SpeechBox text_box(const WrappedText& text, f64 font) {
  i32 pad = box_pad(font);
  u32 lines = text.count == 0 ? 1 : text.count;
  SpeechBox box;
  box.w = ceil_i32(text.width) + 2 * pad + ROUNDING_SLACK;
  box.h = round_i32(f64(lines) * font * LINE_EM) + 2 * pad;
  return box;
}

bool SpeechScene::operator==(const SpeechScene& o) const {
  if (font != o.font || items.size() != o.items.size()) return false;
  for (usize i = 0; i < items.size(); ++i)
    if (!(items[i] == o.items[i])) return false;
  return true;
}

void SpeechPlacer::clear(SpeechScene& scene) const {
  if (wraps) wraps->next_frame();
  scene.font = round_i32(SPEECH_BASE_FONT * size);
  scene.items.clear();
}

bool SpeechPlacer::add_bubble(SpeechScene& scene, const BubbleWish& wish) const {
  f64 font = scene.font;
  SpeechItem item;
  item.placement = Placement::Bubble;
  item.text = wish.text;
  item.anchor_x = round_i32(wish.x);
  item.anchor_y = round_i32(wish.y);
  item.wrapped = wrap_for_box(wish.text, font, round_i32(BUBBLE_WIDTH * size), SPEECH_BUBBLE_LINES, wraps);
  item.box = text_box(item.wrapped, font);
  SpeechBox& box = item.box;
  box.x = clamp_i32(item.anchor_x - box.w / 2, MARGIN, SPEECH_STAGE_W - MARGIN - box.w);
  box.y = clamp_i32(item.anchor_y - bubble_tail(font) - box.h, MARGIN, SPEECH_STAGE_H - MARGIN - box.h);
  // Moved up past whatever it covers, until it covers nothing; each move
  // goes above one more bubble, so at most one move per bubble placed.
  for (usize moves = 0; moves <= scene.items.size(); ++moves) {
    SpeechBox spaced{box.x - GAP, box.y - GAP, box.w + 2 * GAP, box.h + 2 * GAP};
    const SpeechItem* covered = nullptr;
    for (const SpeechItem& other : scene.items)
      if (other.placement == Placement::Bubble && spaced.overlaps(other.box) &&
          (!covered || other.box.y < covered->box.y))
        covered = &other;
    if (!covered) {
      scene.items.push(item);
      return true;
    }
    box.y = covered->box.y - GAP - box.h;
    if (box.y < MARGIN) return false;
  }
  return false;
}

void SpeechPlacer::add_subtitles(SpeechScene& scene, const Vec<Str>& texts) const {
  f64 font = scene.font;
  i32 max_w = round_i32(SUBTITLE_WIDTH * size);
  if (max_w > SPEECH_STAGE_W - 2 * MARGIN) max_w = SPEECH_STAGE_W - 2 * MARGIN;
  // The newest is lowest: boxes are stacked from the newest up, and the
  // oldest that no longer fit above are left out.
  usize first_kept = texts.size();
  Vec<SpeechItem> kept;
  kept.resize(texts.size(), SpeechItem{});
  i32 bottom = SPEECH_STAGE_H - SUBTITLE_BOTTOM;
  for (usize i = texts.size(); i-- > 0;) {
    SpeechItem& item = kept[i];
    item.placement = Placement::Subtitle;
    item.text = texts[i];
    item.wrapped = wrap_for_box(texts[i], font, max_w, SPEECH_SUBTITLE_LINES, wraps);
    SpeechBox& box = item.box;
    box = text_box(item.wrapped, font);
    box.x = (SPEECH_STAGE_W - box.w) / 2;
    box.y = bottom - box.h;
    if (box.y < MARGIN) break;
    first_kept = i;
    bottom = box.y - GAP;
  }
  for (usize i = first_kept; i < texts.size(); ++i) scene.items.push(kept[i]);
}

void sort_bubble_wishes(Vec<BubbleWish>& wishes) {
  // Insertion sort: at most 16 wishes.
  for (usize i = 1; i < wishes.size(); ++i) {
    BubbleWish w = wishes[i];
    usize j = i;
    while (j > 0 && (wishes[j - 1].depth > w.depth ||
                     (wishes[j - 1].depth == w.depth && wishes[j - 1].order > w.order))) {
      wishes[j] = wishes[j - 1];
      --j;
    }
    wishes[j] = w;
  }
}

}  // namespace zelkor
