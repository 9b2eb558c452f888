// The face's motion, one tick at a time, on the message thread.
#include "BrakEditor.h"

void BrakEditor::advanceAnimation()
{
}
