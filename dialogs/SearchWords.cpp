/*
 * Loads both search-word lists into globals through the settings calls, and writes only the recent
 * one back.
 */
#include "dialogs/SearchWords.h"

#include "core/Config.h"

StringArray g_saRecentTexts;
StringArray g_saFavoriteTexts;

void LoadSearchWords() {
  StringArray().swap(g_saRecentTexts);
  StringArray().swap(g_saFavoriteTexts);
  g_saRecentTexts = ts::ReadRecentTexts();
  g_saFavoriteTexts = ts::ReadFavoriteTexts();
}

void SaveSearchWords() { ts::WriteRecentTexts(g_saRecentTexts); }
