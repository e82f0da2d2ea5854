// Windows has no device numbers: no file there is a Linux parallel printer.
#pragma once

#define major(device) ((device)&0)
