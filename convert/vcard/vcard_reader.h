// Reads vCard 2.1, 3.0 and 4.0: any number of cards in one text, folded lines (also folds inside a
// UTF-8 character), quoted-printable with soft line breaks, CHARSET, groups ("item1."), quoted
// parameters and backslash escapes. It keeps only N, FN, ADR and TEL; photos and the rest are
// skipped. It never stops on a card it cannot use, only on text that is not vCard.
#pragma once

#include <string_view>
#include <vector>

#include "convert/model/person.h"
#include "convert/vcard/content_line.h"

ReadResult ReadVcards(std::string_view bytes);
// The same, handing each person to `take` as its card ends instead of gathering them: the people
// are never all held at once. On an error the people already taken are of no use.
// With `kept_lines`, every content line of the text is added to it as read (the card keeps them
// for its rewrite); the people's addresses and numbers give their line's index among them.
ReadResult ReadVcards(std::string_view bytes, const PersonSink& take,
                      std::vector<ContentLine>* kept_lines = nullptr);

// True when the text (after a byte-order mark and blank lines) begins with BEGIN:VCARD.
bool LooksLikeVcard(std::string_view bytes);
