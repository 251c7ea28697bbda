/*
 * Checks that the receipt encoder turns text, line ends and markers into exactly the expected
 * bytes. Small builders make byte strings from hexadecimal notation and payloads, and tables of
 * named cases pair a text with the body expected between a fixed preamble and trailer. Each table
 * runs through two tests, the plain call and the call with a default charset, so one row checks
 * both. Separate tests cover total sizes and compare the line splitting with a simple model on
 * random texts. A marker the encoder must refuse is expected to come out as an ordinary text line.
 */
#include "printing/escpos.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace lv::printing {
namespace {

// Bytes written as hexadecimal pairs, blanks between them ignored: "1B 40 0D 0A".
Bytes hex(std::string_view pairs) {
  Bytes out;
  std::string digits;
  // Only the space character is dropped; a tab or line break would stay and upset the pairs after
  // it.
  for (char c : pairs)
    if (c != ' ') digits.push_back(c);
  // The bound i + 1 silently leaves out a lone last digit, so a constant needs an even number of
  // digits.
  for (std::size_t i = 0; i + 1 < digits.size(); i += 2)
    out.push_back(static_cast<std::uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
  return out;
}

// Copies byte by byte, so UTF-8 sequences and control characters arrive unchanged and no NUL is
// added.
Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

const Bytes preamble = hex("1B 40 1D 4C 00 00 1D 57 40 02");
// The trailer starts with three CR LF pairs of its own, which are not blank lines of the text.
const Bytes trailer = hex("0D 0A 0D 0A 0D 0A 1D 56 42 00");
const Bytes crlf = hex("0D 0A");

// The QR block around its data, with the store length pL pH given by the case.
const Bytes qr_head = hex("1B 61 01  1D 28 6B 04 00 31 41 32 00  1D 28 6B 03 00 31 43 06  1D 28 6B 03 00 31 45 30");
const Bytes qr_tail = hex("1D 28 6B 03 00 31 51 30  0D 0A  1B 61 00");
// The store length is the payload length plus 3, low byte first, because it also counts the bytes
// 31 50 30 before the data: "ABC" gives 06 00. Each case writes it by hand, so the encoder's
// arithmetic is checked against a fixed number.
Bytes qr_block(std::string_view store_length_le, std::string_view data) {
  return join({qr_head, hex("1D 28 6B"), hex(store_length_le), hex("31 50 30"), bytes_of(data), qr_tail});
}

// The CODE128 block around its data, with the margin and count byte given by the case.
Bytes code128_block(std::string_view margin_le, std::string_view count, std::string_view data) {
  // The count covers the two bytes "{B" as well as the data, so "12345" has count 07. In the cases
  // the margin shrinks by 11 for each character: 220 (DC 00) for one, 176 (B0 00) for five, 11 (0B
  // 00) for twenty, then 0 from twenty-one on. The block ends by setting the margin back to 0, so
  // that text after it starts at the left edge again.
  return join({hex("1D 4C"), hex(margin_le), hex("1D 48 00  1D 68 64  1D 77 01  1D 6B 49"), hex(count),
               bytes_of("{B"), bytes_of(data), hex("0D 0A  1D 4C 00 00")});
}

Bytes text_line(std::string_view line) { return join({bytes_of(line), crlf}); }

// Ten bytes of preamble, five letters, CR LF and ten bytes of trailer make 27. They are spelled
// out in full, so a mistake in the shared constants shows up here.
TEST(EncodeReceipt, HelloIsTwentySevenBytes) {
  EXPECT_EQ(encode_receipt("Hello"),
            hex("1B 40 1D 4C 00 00 1D 57 40 02  48 65 6C 6C 6F 0D 0A  0D 0A 0D 0A 0D 0A 1D 56 42 00"));
}

// An empty text has no line at all, so no CR LF stands between the two parts.
TEST(EncodeReceipt, EmptyTextIsPreambleThenTrailer) {
  const Bytes out = encode_receipt("");
  EXPECT_EQ(out.size(), 20U);
  EXPECT_EQ(out, join({preamble, trailer}));
}

// One receipt text and the bytes expected between preamble and trailer.
struct EncodeCase {
  // Becomes part of the test's name, so it must be unique within its table and hold only letters,
  // digits and underscores.
  std::string name;
  std::string text;
  Bytes body;
};

// Without this, gtest would describe a failing case by the raw bytes of the struct.
void PrintTo(const EncodeCase& c, std::ostream* os) { *os << c.name; }
std::string case_name(const ::testing::TestParamInfo<EncodeCase>& info) { return info.param.name; }

class EncodeReceiptCases : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeReceiptCases, BodyBetweenPreambleAndTrailer) {
  EXPECT_EQ(encode_receipt(GetParam().text), join({preamble, GetParam().body, trailer}));
}

// A printer left at "as sent" gets exactly these bytes, and nothing counts as replaced.
TEST_P(EncodeReceiptCases, AsSentGivesTheSameBytes) {
  const EncodedReceipt as_sent = encode_receipt(GetParam().text, ReceiptCharset{});
  EXPECT_EQ(as_sent.bytes, join({preamble, GetParam().body, trailer}));
  EXPECT_EQ(as_sent.replaced, 0U);
}

// The blocks are written out here instead of coming from qr_block and code128_block, so these rows
// do not depend on the builders being right.
std::vector<EncodeCase> worked_examples() {
  return {
      {"QrAbc", "[[LV_ESC_POS_QR:ABC]]",
       hex("1B 61 01  1D 28 6B 04 00 31 41 32 00  1D 28 6B 03 00 31 43 06  1D 28 6B 03 00 31 45 30"
           "  1D 28 6B 06 00 31 50 30 41 42 43  1D 28 6B 03 00 31 51 30  0D 0A  1B 61 00")},
      {"Code128Digits", "[[LV_ESC_POS_CODE128:12345]]",
       hex("1D 4C B0 00  1D 48 00  1D 68 64  1D 77 01  1D 6B 49 07 7B 42 31 32 33 34 35  0D 0A  1D 4C 00 00")},
      {"RawBytes", "[[LV_ESC_POS_BYTES_HEX:1b6101]]", hex("1B 61 01")},
  };
}

INSTANTIATE_TEST_SUITE_P(WorkedExamples, EncodeReceiptCases, ::testing::ValuesIn(worked_examples()),
                         case_name);

std::vector<EncodeCase> line_cases() {
  // The last line gets its CR LF whether or not the text ends in a line end, so five spellings
  // share this result.
  const Bytes ab = join({text_line("A"), text_line("B")});
  // A CR directly before an LF belongs to it, and any other CR is a break of its own: "A\r\r\nB"
  // therefore has an empty line between A and B. Literals such as "\x9F" "e" are split because the
  // hexadecimal escape would otherwise swallow the letter e.
  return {
      {"CrLf", "A\r\nB", ab},
      {"LoneCr", "A\rB", ab},
      {"Lf", "A\nB", ab},
      {"FinalLfAddsNoLine", "A\nB\n", ab},
      {"FinalCrLfAddsNoLine", "A\r\nB\r\n", ab},
      {"EmptyLineBetween", "A\n\nB\n", hex("41 0D 0A 0D 0A 42 0D 0A")},
      {"CrBeforeCrLfIsTwoBreaks", "A\r\r\nB", join({text_line("A"), crlf, text_line("B")})},
      {"LfThenCrIsTwoBreaks", "A\n\rB", join({text_line("A"), crlf, text_line("B")})},
      {"OnlyLineEnds", "\r\n\n\r", join({crlf, crlf, crlf})},
      {"BlanksAfterLastLfAreALine", "A\n \t", join({text_line("A"), text_line(" \t")})},
      {"BlankLineKeptUntrimmed", "  \t  \nB", join({text_line("  \t  "), text_line("B")})},
      {"TextKeepsItsBlanks", "  Total\t 9.90  ", text_line("  Total\t 9.90  ")},
      {"NonAsciiTextUnchanged", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC 5\n\xC2\xA0",
       join({text_line("Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC 5"), text_line("\xC2\xA0")})},
  };
}

INSTANTIATE_TEST_SUITE_P(Lines, EncodeReceiptCases, ::testing::ValuesIn(line_cases()),
                         case_name);

std::vector<EncodeCase> marker_cases() {
  // These lengths sit on both sides of a limit. A count of 253 + 2 = 255 still fits one byte and
  // 254 + 2 does not; 65532 + 3 = 65535 is the largest store length, FF FF. Twenty characters
  // still leave a margin, twenty-one leave none.
  const std::string code128_20(20, '7');
  const std::string code128_21(21, '7');
  const std::string code128_253(253, 'x');
  const std::string code128_254(254, 'x');
  const std::string qr_65532(65532, 'q');
  const std::string qr_65533(65533, 'q');
  // The result of a refused marker: the whole line, brackets included, followed by CR LF. The name
  // stays empty until named fills it in.
  auto as_text = [](std::string line) { return EncodeCase{"", line, text_line(line)}; };
  auto named = [](std::string name, EncodeCase c) {
    c.name = std::move(name);
    return c;
  };
  // A payload runs up to the brackets that end the line, so "a]]b" is a valid QR payload of four
  // bytes with store length 07 00. Read the same way, the hex payload "1b]]61" holds characters
  // that are not digits, and its line stays text.
  std::vector<EncodeCase> cases = {
      // Surroundings of a marker.
      {"BlanksAroundMarker", " \t[[LV_ESC_POS_BYTES_HEX:1b6101]]  \t", hex("1B 61 01")},
      {"UnicodeWhiteSpaceAroundMarker", "\xC2\xA0\xE3\x80\x80[[LV_ESC_POS_QR:A]]\xC2\x85\x0B\x0C",
       qr_block("04 00", "A")},
      named("ZeroWidthSpaceIsNotWhiteSpace", as_text("\xE2\x80\x8B[[LV_ESC_POS_QR:A]]")),
      named("MarkerFollowedByText", as_text("[[LV_ESC_POS_BYTES_HEX:1b6101]] cut")),
      named("TextBeforeMarker", as_text("Scan: [[LV_ESC_POS_QR:A]]")),
      {"MarkerLineEndedByCrLf", "[[LV_ESC_POS_QR:A]]\r\nB", join({qr_block("04 00", "A"), text_line("B")})},
      {"MarkerBetweenTextLines", "A\n[[LV_ESC_POS_CODE128:1]]\nB",
       join({text_line("A"), code128_block("DC 00", "03", "1"), text_line("B")})},

      // Raw bytes.
      {"EmptyHexLeavesNoTrace", "A\n[[LV_ESC_POS_BYTES_HEX:]]\nB", join({text_line("A"), text_line("B")})},
      {"HexDigitsOfBothCases", "[[LV_ESC_POS_BYTES_HEX:00aAfF9b7E]]", hex("00 AA FF 9B 7E")},
      {"HexLinesBackToBack", "[[LV_ESC_POS_BYTES_HEX:1b61]]\n[[LV_ESC_POS_BYTES_HEX:01]]\n", hex("1B 61 01")},
      named("OddHex", as_text("[[LV_ESC_POS_BYTES_HEX:1b6]]")),
      named("SpaceInHex", as_text("[[LV_ESC_POS_BYTES_HEX:1b 61]]")),
      named("NonHexDigit", as_text("[[LV_ESC_POS_BYTES_HEX:1g]]")),
      named("HexWithBracketsInside", as_text("[[LV_ESC_POS_BYTES_HEX:1b]]61]]")),

      // QR.
      {"ShortestQr", "[[LV_ESC_POS_QR:A]]", qr_block("04 00", "A")},
      {"QrOfOneSpace", "[[LV_ESC_POS_QR: ]]", qr_block("04 00", " ")},
      {"QrPayloadHoldsBrackets", "[[LV_ESC_POS_QR:a]]b]]", qr_block("07 00", "a]]b")},
      {"QrPrintableRangeEnds", "[[LV_ESC_POS_QR: ~]]", qr_block("05 00", " ~")},
      named("EmptyQr", as_text("[[LV_ESC_POS_QR:]]")),
      named("QrNonAscii", as_text("[[LV_ESC_POS_QR:caf\xC3\xA9]]")),
      named("QrTab", as_text("[[LV_ESC_POS_QR:a\tb]]")),
      named("QrDelete", as_text("[[LV_ESC_POS_QR:a\x7F]]")),
      named("QrOtherCase", as_text("[[lv_esc_pos_qr:ABC]]")),
      named("QrMissingClose", as_text("[[LV_ESC_POS_QR:ABC")),
      named("QrHalfClose", as_text("[[LV_ESC_POS_QR:ABC]")),
      named("QrPrefixOnly", as_text("[[LV_ESC_POS_QR:")),
      {"QrLongestStoreLength", "[[LV_ESC_POS_QR:" + qr_65532 + "]]", qr_block("FF FF", qr_65532)},
      named("QrTooLongForStoreLength", as_text("[[LV_ESC_POS_QR:" + qr_65533 + "]]")),

      // CODE128.
      {"ShortestCode128", "[[LV_ESC_POS_CODE128:A]]", code128_block("DC 00", "03", "A")},
      {"Code128TwentyCharsCentred", "[[LV_ESC_POS_CODE128:" + code128_20 + "]]",
       code128_block("0B 00", "16", code128_20)},
      {"Code128TwentyOneCharsAtLeftEdge", "[[LV_ESC_POS_CODE128:" + code128_21 + "]]",
       code128_block("00 00", "17", code128_21)},
      {"Code128LongestCount", "[[LV_ESC_POS_CODE128:" + code128_253 + "]]",
       code128_block("00 00", "FF", code128_253)},
      named("Code128TooLongForCount", as_text("[[LV_ESC_POS_CODE128:" + code128_254 + "]]")),
      named("EmptyCode128", as_text("[[LV_ESC_POS_CODE128:]]")),
      named("Code128NonAscii", as_text("[[LV_ESC_POS_CODE128:\xE2\x82\xAC" "1]]")),
      named("Code128OtherCase", as_text("[[LV_ESC_POS_Code128:1]]")),
  };
  // The neighbours of the digit and letter ranges, and "A" with its top bit set.
  for (const char* not_hex : {"/", ":", "@", "G", "`", "g", "\xC1"}) {
    char name[16];
    // The cast keeps 0xC1 from being widened as a negative number where char is signed, which
    // would print FFFFFFC1 instead of C1.
    std::snprintf(name, sizeof name, "NotHex%02X", static_cast<unsigned char>(not_hex[0]));
    // The 0 in front makes the payload two bytes long, so the line is refused for its digit and
    // not for an odd length.
    cases.push_back(named(name, as_text(std::string("[[LV_ESC_POS_BYTES_HEX:0") + not_hex + "]]")));
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Markers, EncodeReceiptCases, ::testing::ValuesIn(marker_cases()),
                         case_name);

TEST(EncodeReceipt, BlockLengthsFollowThePayload) {
  const std::size_t framing = preamble.size() + trailer.size();
  // A QR block without its payload has 49 bytes: 28 in qr_head, 8 around the store length and 13
  // in qr_tail. In the barcode sum below, 42 is the 40 digits plus "{B".
  EXPECT_EQ(encode_receipt("[[LV_ESC_POS_QR:" + std::string(300, 'z') + "]]").size(), framing + 49 + 300);
  EXPECT_EQ(encode_receipt("[[LV_ESC_POS_CODE128:" + std::string(40, '0') + "]]").size(), framing + 23 + 42);
  EXPECT_EQ(encode_receipt("[[LV_ESC_POS_BYTES_HEX:" + std::string(4000, 'a') + "]]"),
            join({preamble, Bytes(2000, 0xAA), trailer}));
}

// Line splitting against a plain model of the rule: CR LF to LF, then CR to LF, split at LF,
// no line after a final LF. Texts without markers, mixing the three line ends at random.
TEST(EncodeReceipt, LineEndsMatchTheTwoStepRuleOnRandomTexts) {
  // The fixed seed lets a failing round be repeated.
  std::mt19937 random(20261216);
  std::uniform_int_distribution<int> pick(0, 4);
  const char alphabet[] = {'a', ' ', '\r', '\n', 'b'};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    // Lengths run from 0 to 23 in turn, so the empty text is tried as well.
    const int length = round % 24;
    for (int i = 0; i < length; ++i) text.push_back(alphabet[pick(random)]);

    std::string normalised;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Drops the CR and lets the next pass keep the LF, so the pair makes one break. A CR at the
      // very end has no neighbour and becomes an LF below.
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
      normalised.push_back(text[i] == '\r' ? '\n' : text[i]);
    }
    Bytes expected = preamble;
    std::string line;
    for (char c : normalised) {
      if (c == '\n') {
        expected.insert(expected.end(), line.begin(), line.end());
        expected.insert(expected.end(), crlf.begin(), crlf.end());
        line.clear();
      } else {
        line.push_back(c);
      }
    }
    // Text after the last break still gets its line end; after a final LF the line is empty and
    // nothing is added.
    if (!line.empty()) {
      expected.insert(expected.end(), line.begin(), line.end());
      expected.insert(expected.end(), crlf.begin(), crlf.end());
    }
    expected.insert(expected.end(), trailer.begin(), trailer.end());

    ASSERT_EQ(encode_receipt(text), expected) << "text of " << text.size() << " bytes, round " << round;
  }
}

}  // namespace
}  // namespace lv::printing
