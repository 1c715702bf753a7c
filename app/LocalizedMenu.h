#pragma once
// The menu bar's localisable titles. Each takes a language code ("" = the user's
// current language) and gives the bundle's translation, or the English default.
#include <string>

namespace LocalizedMenu {

std::string kFile(const std::string& language = "");
std::string kFileClose(const std::string& language = "");
std::string kEdit(const std::string& language = "");
std::string kCut(const std::string& language = "");
std::string kCopy(const std::string& language = "");
std::string kPaste(const std::string& language = "");
std::string kDelete(const std::string& language = "");
std::string kSelectAll(const std::string& language = "");
std::string kFind(const std::string& language = "");

}  // namespace LocalizedMenu
