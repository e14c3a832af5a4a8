#pragma once

#include <clocale>

// The system's reasons for a failed file operation, such as "No such file or
// directory", in English whatever language the machine speaks: the tests compare
// them as text. Called once the application has taken the machine's locale.
inline void systemReasonsInEnglish()
{
    std::setlocale(LC_MESSAGES, "C");
}
