#pragma once

#include <clocale>

// The system's reasons for a failed file operation, such as "No such file or
// directory", in English whatever language the machine speaks: the tests compare
// them as text. Called once the application has taken the machine's locale.
// Windows has no message category: there the reasons come in the language of
// the system (English under the tests' Wine).
inline void systemReasonsInEnglish()
{
#ifdef LC_MESSAGES
    std::setlocale(LC_MESSAGES, "C");
#endif
}
