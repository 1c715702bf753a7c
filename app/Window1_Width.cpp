/*
 * Window1's width conversions and replace-all pass their arguments straight to WidthConversion and
 * return its result unchanged; nothing is kept between calls.
 */
#include "app/Window1.h"
#include "text/WidthConversion.h"

std::string Window1::RepAll2Zen(const std::string& text) {
    return WidthConversion::RepAll2Zen(text);
}

std::string Window1::RepAll2Han(const std::string& text) {
    return WidthConversion::RepAll2Han(text);
}

std::string Window1::ReplaceFastAllB(const std::string& source, const std::string& find,
                                     const std::string& replacement) {
    return WidthConversion::ReplaceFastAllB(source, find, replacement);
}
