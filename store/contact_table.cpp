#include "store/contact_table.h"

ContactColumns ContactTable;
ContactColumns ResultTable;
int16_t Count = 0;
