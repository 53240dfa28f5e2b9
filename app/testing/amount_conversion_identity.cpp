/*
 * Compares the current amount routines with their previous:: versions on the same inputs. It
 * counts inputs and differences and keeps the first ten differences as readable lines.
 * CompareStructured runs a hand-built set of inputs under every factor, stored in GLO::FACTORC,
 * then restores that global and checks the helpers over many decimal counts. CompareRandom splits
 * a range of indices among threads, each with its own Comparer, and merges their results.
 * RandomAmount builds each index's amount from the index alone, so any range can be run again with
 * the same inputs.
 */
#include "app/testing/amount_conversion_identity.h"

#include <algorithm>
#include <array>
#include <optional>
#include <thread>

#include "app/amount_conversion.h"
#include "app/globals.h"
#include "app/testing/amount_conversion_previous.h"
#include "platform/runtime/decimal.h"
#include "platform/runtime/picture.h"

namespace app::identity {
namespace {

using runtime::Decimal;

// This limit applies both to a single Comparer's list and to the list that Add merges.
constexpr size_t kDifferencesKept = 10;
// The seed is added to every index before mixing, so each amount depends only on its index.
constexpr uint64_t kSeed = 0x5DEECE66DULL;

// The field sizes of the converted amounts: DECIMAL(17,2), (13,2), (11,2), and a small one.
constexpr int kFieldDigits[] = {17, 13, 11, 5};

// Inputs are counted apart from differences. A single input checked by several routines therefore
// counts once as an input, but once per routine whose answers differ.
class Comparer {
 public:
  Comparison result;

  void Count() { ++result.inputs; }

  void Same(const char* routine, std::string_view input, int decimals, const std::string& now,
            const std::string& before) {
    // Equal texts are not recorded. Each differing pair raises the count, even after the list of
    // kept differences is full.
    if (now == before) return;
    ++result.differing;
    if (result.first_differences.size() < kDifferencesKept) {
      result.first_differences.push_back(std::string(routine) + "(\"" + std::string(input) +
                                         "\", " + std::to_string(decimals) + "): \"" + now +
                                         "\", before \"" + before + "\"");
    }
  }

  void Conversion(std::string_view amount) {
    // The current version is given the factor held in GLO::FACTORC. The decimals shown in a
    // difference are fixed at 2.
    Same("ConvierteMonto", amount, 2, ConvierteMonto(amount, GLO::FACTORC),
         previous::ConvierteMonto(amount));
  }

  void Helpers(std::string_view amount, int decimals) {
    Same("RedondeaMonto", amount, decimals, RedondeaMonto(amount, decimals),
         previous::RedondeaMonto(amount, decimals));
    Same("DigitoRedondeo", amount, decimals, DigitoRedondeo(amount, decimals),
         previous::DigitoRedondeo(amount, decimals));
    Same("FormateaDecimales", amount, decimals, FormateaDecimales(amount, decimals),
         previous::FormateaDecimales(amount, decimals));
  }

  // The amount stored in a DECIMAL(digits,2) field (when it fits one) and converted there
  // by both: the same answer and the same bytes.
  void Field(std::string_view amount, int digits) {
    // An amount that does not parse, or does not fit DECIMAL(digits,2), is skipped without a
    // difference. Otherwise both versions start from the same stored bytes.
    const std::optional<Decimal> value = Decimal::Parse(amount);
    std::array<uint8_t, 16> now{}, before{};
    if (!value || !runtime::StoreDecimalField(now.data(), digits, 2, *value)) return;
    before = now;
    const bool now_ok = ConvertAmountField(now.data(), digits, GLO::FACTORC);
    const bool before_ok = previous::ConvertAmountField(before.data(), digits);
    // A refusal is prefixed with "refused " and an unreadable field reads "damaged". A field
    // refused by one version and converted by the other therefore shows up as a difference.
    const auto describe = [](bool ok, const std::array<uint8_t, 16>& field, int d) {
      return (ok ? "" : "refused ") +
             runtime::DecimalFieldText(field.data(), d, 2).value_or("damaged");
    };
    Same("ConvertAmountField", amount, digits, describe(now_ok, now, digits),
         describe(before_ok, before, digits));
  }
};

// One text of a number that the rounding digit r decides: `digits` digits in hundredths,
// the hundreds digit of the amount (the third decimal of the quotient) set to r, and the
// digits below it all `tail`.
std::string Patterned(int digits, int r, char tail, bool negative) {
  // The base digits follow ('1' + 7i) mod 9: for 7 digits this gives "1874297". With r=5 and tail
  // '9', position 2 becomes 5 and the digits after it become 9, giving "1859999", that is
  // 18599.99. Below 5 digits, only the last digit becomes r.
  std::string cents;
  for (int i = 0; i < digits; ++i) cents += static_cast<char>('1' + (i * 7) % 9);
  const int rounding = digits - 5;  // the hundreds digit, counted from the left
  if (rounding >= 0) {
    cents[static_cast<size_t>(rounding)] = static_cast<char>('0' + r);
    for (int i = rounding + 1; i < digits; ++i) cents[static_cast<size_t>(i)] = tail;
  } else {
    cents.back() = static_cast<char>('0' + r);
  }
  // With at most 17 digits, the value fits in an int64_t.
  const int64_t units = std::stoll(cents);
  return Decimal::FromUnits(negative ? -units : units, 2).ToText();
}

std::vector<std::string> StructuredInputs() {
  std::vector<std::string> inputs;
  // 17 digit counts × 10 rounding digits × 3 tails × 2 signs make 1020 patterned inputs.
  for (int digits = 1; digits <= 17; ++digits) {
    for (int r = 0; r <= 9; ++r) {
      for (const char tail : {'0', '9', '4'}) {
        for (const bool negative : {false, true})
          inputs.push_back(Patterned(digits, r, tail, negative));
      }
    }
  }
  // Every digit count as a run of nines and as a one followed by zeros, which every
  // rounding carries through or leaves alone.
  for (int digits = 1; digits <= 40; ++digits) {
    const std::string nines(static_cast<size_t>(digits), '9');
    const std::string power = "1" + std::string(static_cast<size_t>(digits - 1), '0');
    for (const std::string& n : {nines, power}) {
      inputs.push_back(n);
      inputs.push_back("-" + n);
      // With more than two digits, a point is placed before the last two (999.99). The "0." form
      // makes the same run of digits a pure fraction.
      if (digits > 2) inputs.push_back(n.substr(0, n.size() - 2) + "." + n.substr(n.size() - 2));
      inputs.push_back("0." + n);
    }
  }
  const char* const fixed[] = {
      // the 1000 boundary and the small-amount rule
      "999.99",
      "999.999",
      "999.9999999999",
      "1000",
      "1000.00",
      "1000.001",
      "1000.01",
      "999",
      "1001",
      "-999.99",
      "-1000",
      "-1000.00",
      "-1000.01",
      "1499.99",
      "1500",
      "1500.00",
      "-1500",
      "-1499.99",
      "500",
      "-500",
      "-400",
      "0.01",
      "-0.01",
      "499.999",
      "999.995",
      "1000.005",
      // zero
      "0",
      "0.00",
      "-0",
      "-0.00",
      "0.",
      "000",
      ".0",
      "-.0",
      "00.000",
      "-000",
      // number texts as typed or as the pictures write them
      ".5",
      "-.5",
      "5.",
      "-5.",
      "007.50",
      "-0.004",
      "12.345",
      "-12.345",
      "12.3449",
      "0.99999",
      "   1,234,567.00",
      "1,000",
      "  -5,000.50 ",
      " 12 ",
      "1 2",
      "1,2",
      ",5",
      "5,",
      "1.2,3",
      "1234567890123456.78",
      "12345678901234567.89",
      "99999999999999999.99",
      // beyond a field, beyond the division, beyond a Decimal
      "99999999999999999999",
      "123456789012345678901234567890123456.78",
      "12345678901234567890123456789012345678",
      "123456789012345678901234567890123456789",
      "0.000000000000000000000000000001",
      "0.0000000000000000000000000000001",
      "1.000000000000000000000000000000000000",
      "-0.000000000000000000000000000009",
      "0.00000000005",
      "-0.000000000049",
      "0.0000000001",
      // no numbers
      "",
      " ",
      "   ",
      "abc",
      "12abc",
      "1.2.3",
      "-",
      ".",
      "-.",
      " - ",
      "+1",
      "1e5",
      "1-2",
      "--1",
      "Error",
      "error",
      "ERROR",
      " Error ",
      "\xC3\x89rror",
      "1\xC2\xA0"
      "2",
      "12.5x",
      "0x10",
      "\t1",
      ",",
      ",,",
      "-,5",
      "1..2",
      "..",
      "1.-2",
  };
  // The fixed texts follow the generated ones.
  inputs.insert(inputs.end(), std::begin(fixed), std::end(fixed));
  return inputs;
}

// The factors ConvierteMonto runs under: the usual one, others that divide exactly or not,
// a negative one, zero and ones that round to zero or do not fit DECIMAL(19,4) ("Error").
std::vector<Decimal> Factors() {
  // Every text here must parse: value() throws on a text that does not.
  std::vector<Decimal> factors;
  for (const char* f :
       {"100000", "100000.00", "1000", "1", "0.01", "0.0001", "3", "123.4567", "100000.00005",
        "-100000", "99999999999999.9999", "0", "0.00001", "1000000000000000"}) {
    factors.push_back(Decimal::Parse(f).value());
  }
  return factors;
}

uint64_t Mix(uint64_t x) {  // SplitMix64: one well-spread number per index
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// All the amounts of a range run under whatever GLO::FACTORC holds, which this loop only reads.
// The helpers' decimal count cycles with the index.
void CompareRange(uint64_t first, uint64_t count, Comparer* comparer) {
  for (uint64_t i = first; i < first + count; ++i) {
    const std::string amount = RandomAmount(i);
    comparer->Count();
    comparer->Conversion(amount);
    comparer->Field(amount, 17);
    comparer->Helpers(amount, static_cast<int>(i % 12) - 1);  // -1 to 10
  }
}

}  // namespace

void Comparison::Add(const Comparison& other) {
  inputs += other.inputs;
  differing += other.differing;
  for (const std::string& d : other.first_differences) {
    if (first_differences.size() < kDifferencesKept) first_differences.push_back(d);
  }
}

Comparison CompareStructured() {
  Comparer comparer;
  const std::vector<std::string> inputs = StructuredInputs();
  // Conversion and Field read the global factor, so it is set before each pass and the saved value
  // is put back afterwards.
  const Decimal saved = GLO::FACTORC;
  for (const Decimal& factor : Factors()) {
    GLO::FACTORC = factor;
    for (const std::string& amount : inputs) {
      comparer.Conversion(amount);
      for (const int digits : kFieldDigits) comparer.Field(amount, digits);
    }
  }
  GLO::FACTORC = saved;
  // The helpers take no factor, so they run once per input, after the factor loop. Count is called
  // here, so inputs equals the number of structured inputs rather than that number times the
  // factors.
  for (const std::string& amount : inputs) {
    comparer.Count();
    for (int decimals = -2; decimals <= 11; ++decimals) comparer.Helpers(amount, decimals);
    comparer.Helpers(amount, 40);
  }
  return comparer.result;
}

Comparison CompareRandom(uint64_t first, uint64_t count, unsigned threads) {
  // A request for 0 threads runs on one thread.
  threads = std::max(1u, threads);
  std::vector<Comparer> comparers(threads);
  std::vector<std::thread> running;
  // The share is rounded down and the last thread takes the remainder: a count of 10 over 3
  // threads gives 3, 3 and 4 indices, starting at first, first+3 and first+6.
  const uint64_t share = count / threads;
  for (unsigned t = 0; t < threads; ++t) {
    const uint64_t begin = first + t * share;
    const uint64_t size = t + 1 == threads ? count - t * share : share;
    // Each thread writes only its own Comparer. The vector is sized before any thread starts, so
    // the pointers stay valid.
    running.emplace_back(CompareRange, begin, size, &comparers[t]);
  }
  Comparison total;
  // A thread is joined before its result is read and merged.
  for (unsigned t = 0; t < threads; ++t) {
    running[t].join();
    total.Add(comparers[t].result);
  }
  return total;
}

std::string RandomAmount(uint64_t index) {
  // Each call to next advances the state and reduces it modulo `below`.
  uint64_t state = Mix(kSeed + index);
  const auto next = [&state](uint64_t below) {
    state = Mix(state);
    return state % below;
  };
  // The number has 1 to 17 digits. Two decimal places is drawn six times in twelve, and the sign
  // is negative one time in three.
  const auto digits = static_cast<size_t>(1 + next(17));
  static constexpr int kPlaces[] = {2, 2, 2, 2, 2, 2, 0, 1, 3, 4, 5, 10};
  const int places = kPlaces[next(std::size(kPlaces))];
  const bool negative = next(3) == 0;
  std::string raw;  // the digits with their zeros, the point set `places` from the right
  for (size_t i = 0; i < digits; ++i) raw += static_cast<char>('0' + next(10));
  // Leading zeros are added so at least one digit stays before the point: "47" with 3 places
  // becomes "0047", and then "0.047".
  if (raw.size() <= static_cast<size_t>(places))
    raw.insert(0, static_cast<size_t>(places) + 1 - raw.size(), '0');
  if (places > 0) raw.insert(raw.size() - static_cast<size_t>(places), ".");
  const Decimal value = Decimal::Parse(raw).value();
  // The amount is then written in one of four ways: as raw digits (possibly with leading zeros),
  // through a double, through a number picture, or, in five cases of eight, as the Decimal's own
  // text.
  switch (next(8)) {
    case 0: return (negative ? "-" : "") + raw;
    case 1: return runtime::RealToText((negative ? -value : value).ToDouble());
    case 2: {
      // With no places, the picture has no decimal part.
      const std::string picture = places == 0 ? "n-25" : "n-25." + std::to_string(places);
      return runtime::FormatNumber(negative ? -value : value, picture);
    }
    default: return (negative ? -value : value).ToText();
  }
}

}  // namespace app::identity
