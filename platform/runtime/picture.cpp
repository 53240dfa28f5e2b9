/*
 * Formats numbers, texts, dates and times by picture texts. Each function first checks that its
 * picture is one it knows and throws invalid_argument otherwise, then builds a field of fixed
 * width. Numbers are right-aligned and turn into "#" when they do not fit. A date or time that
 * DateOfDay or TimeOfClock cannot give comes back as blanks of the field's width.
 */
#include "platform/runtime/picture.h"

#include <charconv>
#include <cstdio>
#include <stdexcept>

#include "platform/runtime/clock.h"
#include "platform/runtime/text.h"

namespace runtime {
namespace {

[[noreturn]] void BadPicture(std::string_view picture) {
  throw std::invalid_argument("unknown picture: " + std::string(picture));
}

// A count of 1 to 255 that makes up all of `text`; 0 otherwise.
int Count(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first non-digit, so the end check refuses "19x". Blanks, a leading "+"
  // and negatives all give 0.
  if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 255)
    return 0;
  return value;
}

}  // namespace

std::string FormatNumber(const Decimal& value, std::string_view picture) {
  if (!picture.starts_with("n-")) BadPicture(picture);
  std::string_view rest = picture.substr(2);
  // An underscore right after "n-" turns off the thousands grouping: "n-_19.2" is 19 wide with 2
  // places and no commas.
  const bool grouped = !rest.starts_with('_');
  if (!grouped) rest.remove_prefix(1);
  const size_t point = rest.find('.');
  const int width = Count(rest.substr(0, point));
  // Without a point there are no places; "n-15." has an empty count, so it gives 0 and the picture
  // is refused.
  const int places = point == std::string_view::npos ? 0 : Count(rest.substr(point + 1));
  if (width == 0 || (point != std::string_view::npos && places == 0) ||
      places > Decimal::kMaxPlaces) {
    BadPicture(picture);
  }

  std::string plain = value.ToFixedText(places);  // "-1234.50"
  std::string text;
  if (grouped) {
    // Grouping starts after a leading "-", so the sign stays before the first group.
    const size_t first = plain[0] == '-' ? 1 : 0;
    const size_t end = plain.find('.') == std::string::npos ? plain.size() : plain.find('.');
    text = plain.substr(0, first);
    for (size_t i = first; i < end; ++i) {
      // A comma goes before each digit that has a multiple of 3 digits to its right before the
      // point. For "-1234.50", first is 1 and end is 5, so at i=2 (3 left) the result is
      // "-1,234.50".
      if (i > first && (end - i) % 3 == 0) text += ',';
      text += plain[i];
    }
    text += plain.substr(end);
  } else {
    text = std::move(plain);
  }
  // A number that does not fit fills the whole width with "#" and is never cut.
  if (text.size() > static_cast<size_t>(width)) return std::string(static_cast<size_t>(width), '#');
  return std::string(static_cast<size_t>(width) - text.size(), ' ') + text;
}

std::string FormatText(std::string_view utf8, std::string_view picture) {
  if (!picture.starts_with('s')) BadPicture(picture);
  const int width = Count(picture.substr(1));
  if (width == 0) BadPicture(picture);
  return FitString(utf8, static_cast<size_t>(width));
}

std::string FormatDate(int32_t day, std::string_view picture) {
  if (picture != "D06" && picture != "d06") BadPicture(picture);
  const std::optional<CivilDate> date = DateOfDay(day);
  // Ten blanks, the width of "dd/mm/yyyy".
  if (!date) return std::string(10, ' ');
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d/%02d/%04d", date->day, date->month, date->year);
  return buf;
}

std::string FormatTime(int32_t clock, std::string_view picture) {
  if (picture != "T3") BadPicture(picture);
  const std::optional<TimeOfDay> time = TimeOfClock(clock);
  // Seven blanks, the width of "hh:mmAM".
  if (!time) return std::string(7, ' ');
  // Hours 0 and 12 both show as 12, hour 0 as AM and hour 12 as PM; hour 15 shows as 03PM.
  const int hour12 = time->hour % 12 == 0 ? 12 : time->hour % 12;
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d%s", hour12, time->minute,
                time->hour < 12 ? "AM" : "PM");
  return buf;
}

}  // namespace runtime
