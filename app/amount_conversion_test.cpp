/*
 * Checks the amount routines against tables of texts, using the factor 100000 the program starts
 * with. ConvierteMonto's cases cover the small-amount rule, half-away rounding at the third
 * decimal, formatted input and texts that are no number. The helper cases cover RedondeaMonto's
 * padded and plain outputs, DigitoRedondeo, FormateaDecimales and PotenciaDiez's bounds. The field
 * cases store an amount in a DECIMAL(digits, 2) field, convert it in place and read it back.
 */
#include "app/amount_conversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/runtime/decimal.h"

namespace app {
namespace {

// The converted amount as ConvierteMonto writes it: right-aligned in 19 characters.
// The factor the program starts with.
const runtime::Decimal kFactor = runtime::Decimal::FromInt(100000);

// Pads on the left to 19 characters, as RightAligned writes a result that fits; the small-amount
// "0.01" is compared unpadded.
std::string Right19(std::string_view text) {
  return std::string(19 - text.size(), ' ') + std::string(text);
}

// Worked: 1500.00 / 100000 = 0.015 rounds half away to 0.02, while 1499.99 gives 0.0149999 and so
// 0.01. -400.00 is not small, since the rule starts at 0, and -0.004 rounds to zero, written
// "0.00" without a sign. -500.00 gives -0.005 and so -0.01.
TEST(AmountConversion, ConvertsByTheFactorWithTheSmallAmountRule) {
  const struct {
    const char* amount;
    std::string converted;
  } cases[] = {
      {"0", "0.01"},
      {"0.01", "0.01"},
      {"500.00", "0.01"},
      {"999.99", "0.01"},
      {"999.999", "0.01"},
      {"1000.00", Right19("0.01")},
      {"1000", Right19("0.01")},
      {"1500.00", Right19("0.02")},
      {"1499.99", Right19("0.01")},
      {"234500.00", Right19("2.35")},
      {"876543210.00", Right19("8765.43")},
      {"7654321.89", Right19("76.54")},
      {"-500.00", Right19("-0.01")},
      {"-400.00", Right19("0.00")},
      {"-1000.00", Right19("-0.01")},
      {"-1499.99", Right19("-0.01")},
      {"-0.01", Right19("0.00")},
      {"-234500.00", Right19("-2.35")},
      {"999999999999999.99", Right19("10000000000.00")},
      {"-999999999999999.99", Right19("-10000000000.00")},
      {"12345678901234567", Right19("123456789012.35")},
      {"123456789012499.99", Right19("1234567890.12")},
      {"-123456789012499.99", Right19("-1234567890.12")},
      {"123456789012500.00", Right19("1234567890.13")},
      {"   1,234,567.00", Right19("12.35")},  // the text a number picture writes
      {"abc", "Error"},
      {"", "Error"},
      {"   ", "Error"},
      {"12abc", "Error"},
      {"1.2.3", "Error"},
      {"Error", "Error"},
      {"99999999999999999999999999999999999999", "Error"},  // beyond what the division holds
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ConvierteMonto(c.amount, kFactor), c.converted) << c.amount;
  }
}

// The calls change the factor and change it back, so each must divide by its own factor and not
// the one Prepared kept from the call before; a default-made Decimal gives "Error".
TEST(AmountConversion, DividesByTheFactorOfEveryCall) {
  EXPECT_EQ(ConvierteMonto("1500.00", runtime::Decimal::FromInt(1000)), Right19("1.50"));
  EXPECT_EQ(ConvierteMonto("1500.00", runtime::Decimal()), "Error");
  EXPECT_EQ(ConvierteMonto("1500.00", kFactor), Right19("0.02"));
}

TEST(AmountConversion, RoundingHelpersRoundHalfAwayAndAnswerErrorOutsideTheirRange) {
  EXPECT_EQ(RedondeaMonto("12.345", 2), Right19("12.35"));
  EXPECT_EQ(RedondeaMonto("-12.345", 2), Right19("-12.35"));
  EXPECT_EQ(RedondeaMonto("12.3449", 2), Right19("12.34"));
  EXPECT_EQ(RedondeaMonto("0.99999", 3), Right19("1.000"));
  EXPECT_EQ(RedondeaMonto("-2.5", 5), Right19("-2.50000"));
  // With one decimal, 12.35 rounds to 12.4, which differs from its cut 12.3, so the rounded number
  // is written; 12.34 rounds to its own cut and goes through CutText.
  EXPECT_EQ(RedondeaMonto("12.35", 1), "12.4");  // outside 2 to 5: plain text
  EXPECT_EQ(RedondeaMonto("12.34", 1), "12.3");
  EXPECT_EQ(RedondeaMonto("abc", 2), "Error");
  EXPECT_EQ(RedondeaMonto("1", 10), "Error");

  // 12.345 cut to three decimals less 12.345 cut to two is 0.005, and times 10^2 that gives the
  // tenth 0.5.
  EXPECT_EQ(DigitoRedondeo("12.345", 2), "0.5");
  EXPECT_EQ(DigitoRedondeo("-0.004", 2), "-0.4");
  EXPECT_EQ(DigitoRedondeo("7", 2), "0");
  EXPECT_EQ(DigitoRedondeo("x", 2), "Error");

  // Digits before the point stay as written, and "12.99" with 0 decimals keeps its point: "12.".
  const struct {
    const char* amount;
    int decimals;
    const char* out;
  } cut[] = {
      {"123", 2, "123.00"},   {"123.", 2, "123.00"},       {"12.3", 2, "12.30"},
      {"-1.239", 2, "-1.23"}, {"0.015", 3, "0.015"},       {"5", 5, "5.00000"},
      {"12.99", 0, "12."},    {" 1,000.5 ", 2, "1000.50"}, {"abc", 2, "Error"},
      {"1", -1, "Error"},
  };
  for (const auto& c : cut) {
    EXPECT_EQ(FormateaDecimales(c.amount, c.decimals), c.out) << c.amount << " " << c.decimals;
  }

  EXPECT_EQ(PotenciaDiez(10, 2), 100);
  EXPECT_EQ(PotenciaDiez(10, 0), 1);
  EXPECT_EQ(PotenciaDiez(10, 9), 1000000000);
  // Base 1 returns at once, so the huge exponent runs no loop; 10^10 exceeds 32 bits and throws.
  EXPECT_EQ(PotenciaDiez(1, 2000000000), 1);
  EXPECT_THROW(PotenciaDiez(10, 10), runtime::DecimalError);
  EXPECT_THROW(PotenciaDiez(10, -1), runtime::DecimalError);
}

// Worked: -99999999999999.99 / 100000 is -999999999.9999999, which rounds to -1000000000.00, read
// back as "-1000000000"; 999.99 in a five-digit field takes the small-amount rule.
TEST(AmountConversion, ConvertsAFieldFromItsExactValue) {
  const struct {
    int digits;
    const char* amount;
    const char* converted;
  } cases[] = {
      {17, "123456789012499.99", "1234567890.12"},
      {17, "-99999999999999.99", "-1000000000"},
      {17, "0", "0.01"},
      {17, "-400", "0"},
      {11, "999999999.99", "10000"},
      {5, "999.99", "0.01"},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> field(runtime::DecimalFieldSize(c.digits));
    ASSERT_TRUE(runtime::StoreDecimalField(field.data(), c.digits, 2,
                                           runtime::Decimal::Parse(c.amount).value()));
    ASSERT_TRUE(ConvertAmountField(field.data(), c.digits, kFactor)) << c.amount;
    EXPECT_EQ(runtime::DecimalFieldText(field.data(), c.digits, 2).value(), c.converted)
        << c.amount;
  }
  // Through a double's 15 significant digits the same amount reads as 123456789012500
  // and would come out 0.01 higher.
  EXPECT_EQ(ConvierteMonto(runtime::RealToText(123456789012499.99), kFactor),
            Right19("1234567890.13"));

  // These bytes do not load as a 17-digit field, so ConvertAmountField answers false, and the
  // unchanged last byte shows it stored nothing.
  uint8_t damaged[9] = {0, 0, 0, 0, 0, 0, 0, 0x12, 0x3C};
  EXPECT_FALSE(ConvertAmountField(damaged, 17, kFactor));
  EXPECT_EQ(damaged[8], 0x3C);
}

}  // namespace
}  // namespace app
