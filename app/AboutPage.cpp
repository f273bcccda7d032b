// The About page: credits, the maker's web address and the badge.
#include "app/Unit1.h"

void TForm1::About2Click(QObject*) {}        // brings the page "About and Credits" to the front
void TForm1::SecretPanel1Click(QObject*) {}  // opens the maker's web page
void TForm1::Image1Click(QObject*) {}        // opens the badge's web page
