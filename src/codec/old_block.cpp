/*
 * Carries the shared configuration fields between the older block and the current image, driven in
 * both directions by the one table kOldFields. Each entry names its field in the current layout,
 * and its kind picks the conversion. Both functions return without touching anything when either
 * buffer is too small.
 */
#include "codec/old_block.h"

#include "codec/config_layout.h"

namespace config {

namespace {
// The shared texts have the same width in both layouts, so they copy byte
// for byte.
constexpr bool TextWidthsAgree() {
  for (const OldField& of : kOldFields)
    if (of.kind == OldField::kText && FieldByName(of.corresponds_to).width != of.width) return false;
  return true;
}
// The text loops below run over f.width on both sides, so a wider current field would run past the
// older one; this stops the build instead.
static_assert(TextWidthsAgree());
}  // namespace

void OldBlockToImage(ConstBytes old_block, Bytes image) {
  if (old_block.size() < kOldBlockSize || image.size() < kImageSize) return;
  for (const OldField& of : kOldFields) {
    const Field& f = FieldByName(of.corresponds_to);
    switch (of.kind) {
      case OldField::kText:
        for (size_t i = 0; i < f.width; ++i) image[f.offset + i] = old_block[of.offset + i];
        break;
      case OldField::kU32:
        PutU16(image, f.offset, uint16_t(GetU32(old_block, of.offset)));
        break;
      case OldField::kDottedText:
        ParseDotted(GetText(old_block, of.offset, of.width), &image[f.offset]);
        break;
    }
  }
}

void ImageToOldBlock(ConstBytes image, Bytes old_block) {
  if (old_block.size() < kOldBlockSize || image.size() < kImageSize) return;
  for (const OldField& of : kOldFields) {
    const Field& f = FieldByName(of.corresponds_to);
    switch (of.kind) {
      case OldField::kText:
        for (size_t i = 0; i < f.width; ++i) old_block[of.offset + i] = image[f.offset + i];
        break;
      case OldField::kU32:
        PutU32(old_block, of.offset, GetU16(image, f.offset));
        break;
      case OldField::kDottedText: {
        // With its zero, the longest text fills the 16-byte field exactly; a shorter one leaves
        // the earlier bytes behind its zero.
        std::string text = GetDotted(image, f.offset);  // at most 15 characters
        for (size_t i = 0; i < text.size(); ++i) old_block[of.offset + i] = uint8_t(text[i]);
        old_block[of.offset + text.size()] = 0;
        break;
      }
    }
  }
}

}  // namespace config
