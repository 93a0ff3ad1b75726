// The index's byte order against the key order, for every type and flag.
#include "internal/key_encoding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "tests/recman/reference_order.h"
#include "tests/support/case_names.h"

namespace recmantest {
namespace {

using recman::CollatingTable;
using recman::KeyDefinition;
using recman::KeyType;
using recman::SegmentDefinition;

using Bytes = std::vector<std::uint8_t>;

// Both results are compared as unsigned bytes, a prefix before the longer one, and the answer is
// exactly -1, 0 or 1, so a test can check it for equality.
int EncodedOrder(const KeyDefinition& key, const std::optional<CollatingTable>& table,
                 const Bytes& a, const Bytes& b) {
  const Bytes x = recman::EncodeKeyValue(key, table, a);
  const Bytes y = recman::EncodeKeyValue(key, table, b);
  if (std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end())) return -1;
  return std::lexicographical_compare(y.begin(), y.end(), x.begin(), x.end()) ? 1 : 0;
}

// Adds up the segment lengths, as a key value is its segments' bytes laid end to end. Other
// members, such as nullable, keep their defaults until a test sets them.
KeyDefinition MakeKey(std::vector<SegmentDefinition> segments) {
  KeyDefinition key;
  key.segments = std::move(segments);
  for (const SegmentDefinition& segment : key.segments)
    key.length = static_cast<std::uint16_t>(key.length + segment.length);
  return key;
}

SegmentDefinition Seg(KeyType type, std::uint16_t length, std::uint16_t flags = 0) {
  SegmentDefinition segment;
  segment.type = type;
  segment.length = length;
  segment.flags = flags;
  return segment;
}

// order says where a stands against b: -1 before, 0 equal, 1 after. a and b each hold as many
// bytes as the segment lengths add up to.
struct SpotCase {
  const char* title;
  std::vector<SegmentDefinition> segments;
  Bytes a;
  Bytes b;
  int order;
};

// Numbers are little-endian, so 0xFF, 0x00 is 255 and stands before 0x00, 0x01, which is 256. '_'
// is 0x5F, above 'A' at 0x41 but below 'a' at 0x61, so folding to lower case would turn that row
// round. In the last row the first segment must decide, although a's integer, 5, is greater than
// b's 0.
const SpotCase SpotCases[] = {
    {"integer -1 before 0", {Seg(KeyType::Integer, 2)}, {0xFF, 0xFF}, {0, 0}, -1},
    {"integer extremes",
     {Seg(KeyType::Integer, 8)},
     {0, 0, 0, 0, 0, 0, 0, 0x80},
     {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
     -1},
    {"unsigned is little-endian",
     {Seg(KeyType::UnsignedBinary, 2)},
     {0xFF, 0x00},
     {0x00, 0x01},
     -1},
    {"length-prefixed ignores the unused bytes",
     {Seg(KeyType::LengthPrefixed, 6)},
     {2, 'a', 'b', 'x', 'y', 'z'},
     {2, 'a', 'b', 0, 0, 0},
     0},
    {"length byte beyond the field counts as the field",
     {Seg(KeyType::LengthPrefixed, 4)},
     {9, 'a', 'b', 'c'},
     {3, 'a', 'b', 'c'},
     0},
    {"zero-terminated ignores what follows the zero",
     {Seg(KeyType::ZeroTerminated, 5)},
     {'a', 'b', 0, 'x', 'y'},
     {'a', 'b', 0, 'z', 'z'},
     0},
    {"a shorter string sorts first",
     {Seg(KeyType::ZeroTerminated, 4)},
     {'a', 'b', 0, 0},
     {'a', 'b', 1, 0},
     -1},
    {"descending puts the longer string first",
     {Seg(KeyType::LengthPrefixed, 4, BTR_KEY_DESCENDING)},
     {2, 'a', 'b', 0},
     {3, 'a', 'b', 'c'},
     1},
    {"case-insensitive",
     {Seg(KeyType::String, 3, BTR_KEY_CASE_INSENSITIVE)},
     {'a', 'B', 'c'},
     {'A', 'b', 'C'},
     0},
    {"case-insensitive folds to upper case",
     {Seg(KeyType::String, 1, BTR_KEY_CASE_INSENSITIVE)},
     {'_'},
     {'a'},
     1},
    {"a string segment cannot bleed into the next",
     {Seg(KeyType::LengthPrefixed, 3), Seg(KeyType::Integer, 1)},
     {1, 'a', 0, 0x05},
     {2, 'a', 0x01, 0x00},
     -1},
};

void PrintTo(const SpotCase& spot, std::ostream* out) {
  *out << spot.title;
}

class SpotOrderTest : public testing::TestWithParam<SpotCase> {};

// Holds the hand-written order against both the encoder and the reference comparison, so a mistake
// the two share would show here, which the random test cannot see.
TEST_P(SpotOrderTest, EncodedOrderIsKeyOrder) {
  const SpotCase& spot = GetParam();
  const KeyDefinition key = MakeKey(spot.segments);
  EXPECT_EQ(EncodedOrder(key, std::nullopt, spot.a, spot.b), spot.order);
  EXPECT_EQ(CompareKeyValues(key, std::nullopt, spot.a, spot.b), spot.order);
}

INSTANTIATE_TEST_SUITE_P(Keys, SpotOrderTest, testing::ValuesIn(SpotCases), testsupport::ByTitle());

// Draws everything from one generator, so one draw more or less shifts all that is drawn after it.
// Value needs the pools that SegmentPools made for the same key.
class RandomLayouts {
 public:
  explicit RandomLayouts(std::uint32_t seed) : random_(seed) {}

  KeyDefinition Key() {
    std::vector<SegmentDefinition> segments(Pick(4) + 1);
    for (SegmentDefinition& segment : segments) {
      constexpr KeyType Types[] = {KeyType::String, KeyType::Integer, KeyType::LengthPrefixed,
                                   KeyType::ZeroTerminated, KeyType::UnsignedBinary};
      segment.type = Types[Pick(5)];
      switch (segment.type) {
        case KeyType::Integer:
          segment.length = static_cast<std::uint16_t>(1u << Pick(4));
          break;
        case KeyType::LengthPrefixed:
        case KeyType::ZeroTerminated:
          // Two to six bytes. The least length of 2 leaves room for a character beside the length
          // byte, and so keeps SegmentPools from calling Pick with 0.
          segment.length = static_cast<std::uint16_t>(2 + Pick(5));
          break;
        default:
          segment.length = static_cast<std::uint16_t>(1 + Pick(5));
      }
      if (Pick(2) == 0) segment.flags |= BTR_KEY_DESCENDING;
      const bool text = segment.type == KeyType::String ||
                        segment.type == KeyType::LengthPrefixed ||
                        segment.type == KeyType::ZeroTerminated;
      if (text) {
        // No folding, case folding or the table, one time in three each; the two flags are never
        // set together.
        const unsigned folding = Pick(3);
        if (folding == 1) segment.flags |= BTR_KEY_CASE_INSENSITIVE;
        if (folding == 2) segment.flags |= BTR_KEY_ALTERNATE_COLLATING;
      }
    }
    return MakeKey(segments);
  }

  // Many bytes weigh the same, so that equal keys of different bytes occur.
  CollatingTable Table() {
    CollatingTable table{};
    for (std::uint8_t& weight : table)
      weight = static_cast<std::uint8_t>(Pick(48));
    return table;
  }

  // Each segment takes one of a few values: equal leading segments are common,
  // so the later ones decide. The values of a string segment are variants of
  // one another (a zero or a letter more, one less, the other case), and few
  // distinct bytes make ties common.
  std::vector<std::vector<Bytes>> SegmentPools(const KeyDefinition& key) {
    std::vector<std::vector<Bytes>> pools;
    for (const SegmentDefinition& segment : key.segments) {
      std::vector<Bytes> pool;
      if (segment.type == KeyType::LengthPrefixed || segment.type == KeyType::ZeroTerminated) {
        const bool prefixed = segment.type == KeyType::LengthPrefixed;
        const std::size_t room = prefixed ? segment.length - 1u : segment.length;
        // At most one character short of full, so that the variant with a character added still
        // fits: in a 6-byte length-prefixed segment room is 5 and the base has 0 to 4 characters.
        Bytes base = Characters(Pick(static_cast<unsigned>(room)), prefixed);
        std::vector<Bytes> variants{base, base, base,
                                    Characters(Pick(static_cast<unsigned>(room) + 1), prefixed)};
        // A zero is an ordinary character after a length byte but would end a zero-terminated
        // string, so that type gets a letter.
        variants[1].push_back(prefixed ? 0 : 'a');
        // Turns 'a' (0x61) into 'A' (0x41) and back. The alphabet has no 0x20, so this cannot put
        // a zero into a zero-terminated string.
        if (!variants[2].empty()) variants[2][0] = static_cast<std::uint8_t>(variants[2][0] ^ 0x20);
        for (const Bytes& characters : variants)
          pool.push_back(StringField(segment, characters));
      } else {
        for (int i = 0; i < 4; ++i)
          pool.push_back(Characters(segment.length, true));
        // The second value is the first with one bit changed, so in a string the two may differ by
        // case alone.
        pool[1] = pool[0];
        pool[1][0] = static_cast<std::uint8_t>(pool[1][0] ^ 0x20);
      }
      pools.push_back(std::move(pool));
    }
    return pools;
  }

  // A zero that is not allowed is drawn again, so the result still has exactly count characters.
  Bytes Characters(std::size_t count, bool zeroAllowed) {
    constexpr std::uint8_t Alphabet[] = {0, 1, 'a', 'A', 'b', 'B', 'z', '_', 0x7F, 0x80, 0xFF};
    Bytes characters;
    while (characters.size() < count) {
      const std::uint8_t c = Alphabet[Pick(sizeof Alphabet)];
      if (c != 0 || zeroAllowed) characters.push_back(c);
    }
    return characters;
  }

  // The field's bytes for these characters, the unused bytes random; a
  // length byte that sometimes claims more than the field holds.
  Bytes StringField(const SegmentDefinition& segment, const Bytes& characters) {
    Bytes field = Characters(segment.length, true);
    if (segment.type == KeyType::LengthPrefixed) {
      const std::size_t count = std::min<std::size_t>(characters.size(), segment.length - 1u);
      // Only a full field may claim too much: with a length of 4 and three characters the byte is
      // 3, or one time in four 4, 5 or 6, and still means three. In a field less full, a larger
      // count would take in the random bytes.
      field[0] = static_cast<std::uint8_t>(
          count == segment.length - 1u && Pick(4) == 0 ? segment.length + Pick(3) : count);
      std::copy_n(characters.begin(), count, field.begin() + 1);
    } else {
      const std::size_t count = std::min<std::size_t>(characters.size(), segment.length);
      std::copy_n(characters.begin(), count, field.begin());
      // A string that fills the field has no zero; it ends with the field.
      if (count < segment.length) field[count] = 0;
    }
    return field;
  }

  Bytes Value(const std::vector<std::vector<Bytes>>& pools) {
    Bytes value;
    for (const auto& pool : pools) {
      const Bytes& part = pool[Pick(static_cast<unsigned>(pool.size()))];
      value.insert(value.end(), part.begin(), part.end());
    }
    return value;
  }

  // Gives 0 to count - 1, and count must not be 0. The standard fixes mt19937's output, so the
  // remainder is the same with every library, which a standard distribution would not promise.
  unsigned Pick(unsigned count) { return static_cast<unsigned>(random_() % count); }

 private:
  std::mt19937 random_;
};

TEST(KeyOrderProperty, EncodedOrderEqualsReferenceForRandomLayouts) {
  RandomLayouts random(20240601);
  for (int layout = 0; layout < 400; ++layout) {
    const KeyDefinition key = random.Key();
    const std::optional<CollatingTable> table = random.Table();
    const auto pools = random.SegmentPools(key);
    std::vector<Bytes> values;
    for (int i = 0; i < 30; ++i)
      values.push_back(random.Value(pools));
    // Every pair is taken both ways round and each value with itself, 900 comparisons a layout, so
    // an order that holds in one direction only is caught.
    for (const Bytes& a : values) {
      for (const Bytes& b : values) {
        const int expected = CompareKeyValues(key, table, a, b);
        ASSERT_EQ(EncodedOrder(key, table, a, b), expected)
            << "layout " << layout << " with " << key.segments.size() << " segments";
      }
    }
  }
}

// Key-only reads hand back the key value decoded from the index: for every
// layout that claims it, decoding must give the value's bytes exactly.
TEST(KeyOrderProperty, DecodableKeysComeBackFromTheirIndexValue) {
  RandomLayouts random(20240602);
  int decodable = 0;
  for (int layout = 0; layout < 400; ++layout) {
    const KeyDefinition key = random.Key();
    const std::optional<CollatingTable> table = random.Table();
    // Works out apart from the encoder which keys can be decoded. Folding and the table give
    // several bytes one weight, and the other two string types ignore their unused bytes, so the
    // exact bytes are lost. Descending order loses nothing.
    const bool plain =
        std::all_of(key.segments.begin(), key.segments.end(), [](const SegmentDefinition& segment) {
          return segment.type == KeyType::Integer || segment.type == KeyType::UnsignedBinary ||
                 (segment.type == KeyType::String &&
                  (segment.flags & (BTR_KEY_CASE_INSENSITIVE | BTR_KEY_ALTERNATE_COLLATING)) == 0);
        });
    ASSERT_EQ(recman::KeyValueDecodable(key), plain) << "layout " << layout;
    if (!plain) continue;
    ++decodable;
    const auto pools = random.SegmentPools(key);
    for (int i = 0; i < 30; ++i) {
      const Bytes value = random.Value(pools);
      Bytes decoded;
      ASSERT_TRUE(recman::DecodeKeyValue(key, recman::EncodeKeyValue(key, table, value), decoded));
      ASSERT_EQ(decoded, value) << "layout " << layout;
    }
  }
  EXPECT_GT(decodable, 20) << "too few decodable layouts to say anything";
  const KeyDefinition integer = MakeKey({Seg(KeyType::Integer, 2)});
  Bytes decoded;
  EXPECT_FALSE(recman::DecodeKeyValue(integer, Bytes{0x80}, decoded)) << "a short index value";
}

TEST(KeyOrderProperty, NullKeyOnlyWhenEverySegmentHoldsItsNullValue) {
  KeyDefinition key = MakeKey({Seg(KeyType::String, 2), Seg(KeyType::Integer, 2)});
  key.nullable = true;
  key.segments[0].nullValue = ' ';
  key.segments[1].nullValue = 0;
  const struct {
    Bytes value;
    bool null;
  } rows[] = {
      {{' ', ' ', 0, 0}, true},
      {{' ', ' ', 0, 1}, false},
      {{'x', ' ', 0, 0}, false},
      {{0, 0, 0, 0}, false},
  };
  // No value from EncodeKey means a null key. One differing byte is enough to make the key count,
  // and four zeros do count, as the string's null value is a blank.
  for (const auto& row : rows) {
    EXPECT_EQ(!recman::EncodeKey(key, std::nullopt, row.value).has_value(), row.null);
  }
  // Without nullable, the same blanks and zeros are encoded like any other value.
  key.nullable = false;
  EXPECT_TRUE(recman::EncodeKey(key, std::nullopt, rows[0].value).has_value());
}

}  // namespace
}  // namespace recmantest
