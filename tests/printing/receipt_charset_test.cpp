/*
 * Checks how receipt text is converted to a printer's character set and how the preview reports
 * what cannot be printed. Expected receipts are put together from fixed pieces: preamble, the
 * command that selects the set, the lines, and the trailer. A table of texts compares the
 * conversion with Python's codecs, and separate tests cover selection commands, set names, marker
 * lines and invalid input. The preview tests use the same sets but look at text and counts instead
 * of bytes.
 */
#include "printing/receipt_charset.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printing/escpos.hpp"
#include "printing/receipt_preview.hpp"

namespace lv::printing {
namespace {

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// Written out here and not taken from the encoder, so that an unintended change to the encoder's
// frame makes these tests fail.
const Bytes preamble{0x1B, 0x40, 0x1D, 0x4C, 0x00, 0x00, 0x1D, 0x57, 0x40, 0x02};
const Bytes trailer{0x0D, 0x0A, 0x0D, 0x0A, 0x0D, 0x0A, 0x1D, 0x56, 0x42, 0x00};
const Bytes crlf{0x0D, 0x0A};

// One text in one set, with what Python's codec of the set makes of it.
struct CharsetCase {
  std::string name;
  std::string text;
  CharacterSet set;
  std::string expected;  // the line's bytes, without its line end
  std::size_t replaced;
};

void PrintTo(const CharsetCase& c, std::ostream* os) { *os << c.name << " in " << character_set_name(c.set); }

// GoogleTest allows only letters, digits and underscores in these names, so the dash goes: "utf-8"
// becomes "utf8". Text name and set together must be unique in the table.
std::string case_name(const ::testing::TestParamInfo<CharsetCase>& info) {
  std::string set(character_set_name(info.param.set));
  std::erase(set, '-');
  return info.param.name + "_" + set;
}

const std::vector<CharsetCase> python_cases{
#include "charset_cases.inc"
};

class ConvertedLikePython : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(ConvertedLikePython, LineBytesAndReplacementsMatchTheCodec) {
  const CharsetCase& c = GetParam();
  const EncodedReceipt out = encode_receipt(c.text, with_common_number(c.set));
  // The selection comes from the code under test, so this test proves only its place after the
  // preamble; its bytes are checked in the next test.
  Bytes selection;
  append_selection(selection, with_common_number(c.set));
  EXPECT_EQ(out.bytes, join({preamble, selection, bytes_of(c.expected), crlf, trailer}));
  EXPECT_EQ(out.replaced, c.replaced);
}

INSTANTIATE_TEST_SUITE_P(Texts, ConvertedLikePython, ::testing::ValuesIn(python_cases), case_name);

TEST(ReceiptCharset, SelectionCommandsUseTheCommonNumbersUnlessTheSettingsNameOthers) {
  const std::vector<std::pair<CharacterSet, Bytes>> cases{
      {CharacterSet::as_sent, {}},
      {CharacterSet::cp437, {0x1B, 0x74, 0}},
      {CharacterSet::cp850, {0x1B, 0x74, 2}},
      {CharacterSet::cp852, {0x1B, 0x74, 18}},
      {CharacterSet::cp858, {0x1B, 0x74, 19}},
      {CharacterSet::cp866, {0x1B, 0x74, 17}},
      {CharacterSet::cp1252, {0x1B, 0x74, 16}},
      {CharacterSet::utf8, {0x1C, 0x28, 0x43, 0x02, 0x00, 0x30, 0x02}},
  };
  for (const auto& [set, selection] : cases) {
    Bytes out;
    append_selection(out, with_common_number(set));
    EXPECT_EQ(out, selection) << character_set_name(set);
  }
  Bytes other;
  // 0x13 + 1 is 20, one more than the common 19 for cp858, so the last byte can only have come
  // from the settings.
  append_selection(other, {.set = CharacterSet::cp858, .table_number = 0x13 + 1});
  EXPECT_EQ(other, (Bytes{0x1B, 0x74, 0x14}));
}

// The match is exact: "UTF-8" fails for its case and "utf8" for its missing dash.
TEST(ReceiptCharset, NamesReadBackAndUnknownNamesAreRefused) {
  for (CharacterSet set : all_character_sets) EXPECT_EQ(character_set_named(character_set_name(set)), set);
  for (const char* name : {"", "CP437", "utf8", "UTF-8", "cp 437", "latin1", "as sent"})
    EXPECT_FALSE(character_set_named(name).has_value()) << name;
}

// The hex marker's bytes C3 A9 go out untouched and without a line end. Taken as UTF-8 text they
// would be "é" and turn into E9 in cp1252.
TEST(ReceiptCharset, MarkerLinesKeepTheirBytesWhileTextLinesAreConverted) {
  const EncodedReceipt out = encode_receipt(
      "  [[LV_ESC_POS_BYTES_HEX:c3a9]]\n[[LV_ESC_POS_QR:\xC3\xA9]]\n[[LV_ESC_POS_CODE128:12]]\n", with_common_number(CharacterSet::cp1252));
  // The QR marker holds a byte above ASCII, so it is a text line and converted ("é" is E9).
  const Bytes qr_as_text = join({bytes_of("[[LV_ESC_POS_QR:"), Bytes{0xE9}, bytes_of("]]"), crlf});
  const Bytes code128 = join({Bytes{0x1D, 0x4C, 0xD1, 0x00, 0x1D, 0x48, 0x00, 0x1D, 0x68, 0x64, 0x1D, 0x77, 0x01,
                                    0x1D, 0x6B, 0x49, 0x04},
                              bytes_of("{B12"), crlf, Bytes{0x1D, 0x4C, 0x00, 0x00}});
  EXPECT_EQ(out.bytes, join({preamble, Bytes{0x1B, 0x74, 16}, Bytes{0xC3, 0xA9}, qr_as_text, code128, trailer}));
  EXPECT_EQ(out.replaced, 0U);
}

TEST(ReceiptCharset, InvalidUtf8IsReplacedAndCountedOnlyWhenConverting) {
  // The literal is split because a hex escape takes every hex digit that follows, and "b" is one.
  // The text has two faults, a byte that is never valid and a lead byte with nothing after it, and
  // each becomes one "?".
  const std::string text = "a\xFF" "b\xC3";
  EXPECT_EQ(encode_receipt(text, with_common_number(CharacterSet::cp437)).bytes,
            join({preamble, Bytes{0x1B, 0x74, 0}, bytes_of("a?b?"), crlf, trailer}));
  EXPECT_EQ(encode_receipt(text, with_common_number(CharacterSet::utf8)).replaced, 2U);
  EXPECT_EQ(encode_receipt(text, {}).bytes, join({preamble, bytes_of(text), crlf, trailer}));
}

TEST(ReceiptPreview, ShowsWhatPrintsNamesWhatCannotAndTheSetsThatCould) {
  // cp437 has the "é" but neither the euro sign, which occurs twice, nor the emoji, so 3
  // characters are replaced. The printed text is UTF-8 again, with the marker line and the
  // original line ends kept.
  const ReceiptPreview p = preview_receipt("Caf\xC3\xA9 \xE2\x82\xAC 4\r\n[[LV_ESC_POS_QR:x]]\n\xE2\x82\xAC\xF0\x9F\x98\x80", CharacterSet::cp437);
  EXPECT_EQ(p.printed, "Caf\xC3\xA9 ? 4\r\n[[LV_ESC_POS_QR:x]]\n??");
  EXPECT_EQ(p.replaced, 3U);
  // One entry for each different character, with its count, and not one for each replacement.
  ASSERT_EQ(p.unprintable.size(), 2U);
  EXPECT_EQ(p.unprintable[0].code_point, U'\u20AC');
  EXPECT_EQ(p.unprintable[0].count, 2U);
  EXPECT_EQ(p.unprintable[0].holding_sets,
            (std::vector{CharacterSet::cp858, CharacterSet::cp1252, CharacterSet::utf8}));
  EXPECT_EQ(p.unprintable[1].holding_sets, std::vector{CharacterSet::utf8});
  EXPECT_TRUE(p.non_ascii);
  EXPECT_EQ(p.sets_holding_all, std::vector{CharacterSet::utf8});
}

TEST(ReceiptPreview, AsSentChangesNothingButTellsOfTextAboveAscii) {
  const std::string text = "M\xC3\xBCller\n";
  const ReceiptPreview p = preview_receipt(text, CharacterSet::as_sent);
  EXPECT_EQ(p.printed, text);
  EXPECT_EQ(p.replaced, 0U);
  EXPECT_TRUE(p.non_ascii);
  EXPECT_EQ(p.sets_holding_all, (std::vector{CharacterSet::cp437, CharacterSet::cp850, CharacterSet::cp852,
                                             CharacterSet::cp858, CharacterSet::cp1252, CharacterSet::utf8}));
  // A marker line does not count as text, so bytes above ASCII that it only spells out in hex
  // digits do not set the flag.
  EXPECT_FALSE(preview_receipt("plain\n[[LV_ESC_POS_BYTES_HEX:c3bc]]", CharacterSet::as_sent).non_ascii);
}

}  // namespace
}  // namespace lv::printing
