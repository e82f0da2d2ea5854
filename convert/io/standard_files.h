// Descriptors 0, 1 and 2 of the converter. Closed at start, each is opened on /dev/null before
// anything else opens a file, so that no data file or output ever lands on one of them and a
// message meant for standard error never goes into a file. Which of them were closed is kept: a
// closed standard input is no input at all, and a closed standard output took no report.
#pragma once

enum class StandardFile { Input = 0, Output = 1, Error = 2 };

// Call first in main.
void ReserveStandardFiles();
// True when the descriptor was closed when the converter started.
bool WasClosedAtStart(StandardFile file);
