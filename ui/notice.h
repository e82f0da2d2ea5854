// Notices: the centred lines that tell the user what happened (a query that found nothing, a full
// directory, a printer that is not ready, a start-up problem), and the bottom lines that ask for
// Enter. Drawing only: each screen draws its frame first and does its own wait afterwards.
#pragma once

#include <initializer_list>
#include <string_view>

// Triplex size 2, or size 3 for the louder notices.
enum class NoticeSize { Normal, Large };

struct NoticeLine {
  int y_px;
  std::string_view text;
};

// The `told` lines in light green, then the `warned` lines in light red, centred at x 320.
void DrawNotice(std::initializer_list<NoticeLine> told, std::initializer_list<NoticeLine> warned = {},
                NoticeSize size = NoticeSize::Normal);
// A query that found nothing: the query at y 200, the verdict ("Not found !") under it at y 250.
void DrawNotFound(std::string_view query, std::string_view verdict, NoticeSize size = NoticeSize::Normal);

// The line at the bottom of a screen that asks the user to press Enter (or any key): centred in
// the warning colour, font 1 size 2 at y 460 on every screen but the listing, whose two lines stand
// at y 462 in font 1 size 1. Leaves that style in force.
enum class BottomLine { ReturnToMainMenu, ReturnToPrintMenu, EndProgram, ListContinues, ListEnds };
void DrawBottomLine(BottomLine line);
