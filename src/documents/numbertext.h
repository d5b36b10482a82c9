#pragma once
#include <QString>

// How the reports write the numbers they compute, in the locale of store::valuetext.
namespace terral::numbertext {

// "0.00": exactly two decimals, no thousands separator.
QString twoDecimal(double value);
// Above 1000 "0,000.00" with thousands separators; otherwise as twoDecimal, so 1000 and every
// negative value are written without them.
QString amount(double value);
// A number column's value text as a number. Empty or odd text throws terral::Error
// "'<text>' is not a valid floating point value".
double parse(const QString &valueText);

} // namespace terral::numbertext
