#pragma once
// Numbers are read and written with a decimal point, whatever locale the
// user's environment names. Every program sets the numeric locale once, at
// the start of main (a window, right after its toolkit has set the locale from
// the environment); the texts that leave the program (the XML's amounts, the
// QR code, money) are written by FormatoDouble, which no locale touches.

#include <charconv>
#include <string>

namespace zorbel::util {

// Sets the process's numeric locale (LC_NUMERIC) to "C". Call once at the
// start of main, before any other thread starts.
void FijarLocaleNumerico();

// `value` as printf writes it in the "C" locale with the matching
// conversion and precision: fixed "%.*f", scientific "%.*e", general "%.*g".
std::string FormatoDouble(double value, std::chars_format formato, int precision);

}  // namespace zorbel::util
