#include "windows/form1.h"

void TForm1::saveAllPositions()
{
}
