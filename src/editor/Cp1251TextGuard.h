#pragma once

class QPlainTextEdit;

// Makes the multi-line text box drop the characters that code page 1251 cannot hold as they are
// typed or pasted and say so in a tip, as Cp1251Validator does for one-line boxes.
void keepCp1251Only(QPlainTextEdit *edit);
