// Text in any script as code page 437 Latin letters, for names and places read from other address
// books: "Иван Петров" gives "Ivan Petrov", "王小明" "Wang Xiaoming", "Σωκράτης" "Sokrátes". Letters
// the page has are kept ("Müller", "Ñúñez"), except its Greek ones (α, Σ, Ω), which are taken with
// the rest of a Greek word; every other letter and mark takes its form from a table made with ICU at
// build time. Pure; no heap, no locale.
//
// ICU reads the whole text, the table one letter at a time, or two where ICU reads two together in
// Greek and the kana ("ου" gives "ou", "きょ" "kyo", "っか" "kka"). What the table cannot tell, it
// writes otherwise than ICU: a Han character with several readings takes its usual one ("重庆" gives
// "Zhong Qing", ICU "chóng qìng"), a Greek capital that reads as two letters is a capital and a
// small one also in a word in capitals ("ΣΟΦΙΑ" gives "SOPhIA", ICU "SOPHIA"), Indic vowel signs do
// not replace the consonant's own vowel, and Arabic and Hebrew vowels written as marks are read one
// by one. Words of scripts without capitals start with one. A run of Han characters is read as a
// name: its first syllable, a space, then the others joined ("Wang Xiaoming"), so a family name of
// two characters is split after its first.
#pragma once

// Transliterates the UTF-8 text into `out`, at most `capacity` bytes (a letter's form may be cut at
// the end); returns the bytes written. A malformed byte counts as one unknown character; characters
// with no form (symbols outside the page, unknown scripts) become kCp437Unknown.
int LatinTransliteration(const char* utf8, int size_bytes, char* out, int capacity);
