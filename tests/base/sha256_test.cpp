/*
 * Hashes inputs of chosen lengths and compares the lower-case hex text of each digest with a known
 * value. Each DigestCase runs as a test of its own through the parameterised suite, so one wrong
 * length does not hide the others.
 */
#include "base/sha256.hpp"

#include <gtest/gtest.h>

#include <string>

namespace lv {
namespace {

struct DigestCase {
  // Held as a string, since the longer inputs are built at run time; `hex` can be a view because
  // it points at literals.
  std::string input;
  std::string_view hex;
  // Names a case by its length in test output, so 1000 letters show as "1000 bytes".
  friend void PrintTo(const DigestCase& c, std::ostream* os) { *os << c.input.size() << " bytes"; }
};

class Sha256Digests : public ::testing::TestWithParam<DigestCase> {};

// With the one marker byte and the eight length bytes, 119 bytes fill 128, exactly two blocks.
TEST_P(Sha256Digests, MatchTheStandardDigest) { EXPECT_EQ(sha256_hex(GetParam().input), GetParam().hex); }

// The lengths around the padding's edges: 55 bytes still end in one block, 56 need a second one.
INSTANTIATE_TEST_SUITE_P(
    Lengths, Sha256Digests,
    ::testing::Values(DigestCase{"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
                      DigestCase{"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
                      DigestCase{std::string(55, 'a'), "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
                      DigestCase{std::string(56, 'a'), "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
                      DigestCase{std::string(64, 'a'), "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
                      DigestCase{std::string(119, 'a'), "31eba51c313a5c08226adf18d4a359cfdfd8d2e816b13f4af952f7ea6584dcfb"},
                      DigestCase{std::string(1000, 'a'), "41edece42d63e8d9bf515a9ba6932e1c20cbc9f5a5d134645adb5db1b9737ea3"}));

}  // namespace
}  // namespace lv
