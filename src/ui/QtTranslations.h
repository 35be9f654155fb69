#pragma once

// Installs Qt's own texts (the buttons of message boxes, the file and print choosers) in Russian, like
// the rest of the program. Without Qt's translations installed the texts stay in English.
void installQtTranslations();
