// The process-wide search-word lists: recent find texts (newest first, at most 10) and
// favourite texts (at most 100), kept in "Tillscope.ini".
#pragma once
#include <string>
#include <vector>

typedef std::vector<std::string> StringArray;

extern StringArray g_saRecentTexts;
extern StringArray g_saFavoriteTexts;

// Fills both lists from the settings file.
void LoadSearchWords();
// Writes g_saRecentTexts (at most 10) to the settings file.
void SaveSearchWords();
