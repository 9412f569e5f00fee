// The song module with widgets in it.
#include <QWidget>
#include "platform/ui/button.h"
#include <QPrintDialog>
