// The frame and the arrows, drawn from strokes that meet in the middle of a cell.
#include "frontpage/font.h"

#include "hii/opcodes.h"

namespace {

enum STROKE : unsigned { Up = 1, Down = 2, Left = 4, Right = 8, HeadAbove = 16, HeadBelow = 32 };

constexpr EFI_NARROW_GLYPH Draw(char16_t Character, unsigned Strokes) {
  constexpr size_t Middle = EFI_GLYPH_HEIGHT / 2;
  constexpr uint8_t Stem = 0b0001'0000, LeftArm = 0b1111'0000, RightArm = 0b0001'1111;
  constexpr uint8_t Head[] = {0b0001'0000, 0b0011'1000, 0b0101'0100, 0b1001'0010};
  EFI_NARROW_GLYPH Glyph{Character};
  auto& Rows = Glyph.GlyphCol1;
  for (size_t Step = 0; Step <= Middle; ++Step) {
    uint8_t Tip = Step < std::size(Head) ? Head[Step] : 0;
    Rows[Step] |= (Strokes & Up ? Stem : 0) | (Strokes & HeadAbove ? Tip : 0);
    Rows[EFI_GLYPH_HEIGHT - 1 - Step] |= (Strokes & Down ? Stem : 0) | (Strokes & HeadBelow ? Tip : 0);
  }
  Rows[Middle] |= (Strokes & Left ? LeftArm : 0) | (Strokes & Right ? RightArm : 0);
  return Glyph;
}

// By rising code, as the standard asks.
constexpr std::array Glyphs = {
    Draw(u'↑', Up | Down | HeadAbove),
    Draw(u'↓', Up | Down | HeadBelow),
    Draw(u'─', Left | Right),
    Draw(u'│', Up | Down),
    Draw(u'┌', Down | Right),
    Draw(u'┐', Down | Left),
    Draw(u'└', Up | Right),
    Draw(u'┘', Up | Left),
};

constexpr uint32_t PackageSize = sizeof(EFI_HII_SIMPLE_FONT_PACKAGE_HDR) + sizeof Glyphs;
constexpr auto Package = Ifr::Join(
    EFI_HII_SIMPLE_FONT_PACKAGE_HDR{PackageSize | uint32_t{EFI_HII_PACKAGE_SIMPLE_FONTS} << 24, Glyphs.size(), 0},
    Glyphs);

}  // namespace

ByteView FontPackage() { return Package; }
