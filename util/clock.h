#pragma once
// The current local date and time behind an interface, so that tests fix it.

#include <string>

namespace zorbel::util {

struct DateTime {
  int year = 1899, month = 12, day = 30;
  int hour = 0, minute = 0, second = 0;

  // "yyyy-mm-ddThh:nn:ss", the form of CFDI dates.
  std::string Iso() const;
  // "dd/mm/yyyy hh:nn:ss", the form shown to people.
  std::string Display() const;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual DateTime Now() const = 0;
};

// The machine's local time.
class RealClock final : public Clock {
 public:
  DateTime Now() const override;
};

// Always the same instant.
class FixedClock final : public Clock {
 public:
  explicit FixedClock(DateTime at) : at_(at) {}
  DateTime Now() const override { return at_; }
  void Set(DateTime at) { at_ = at; }

 private:
  DateTime at_;
};

}  // namespace zorbel::util
