#pragma once

class QWidget;

// Lays the page out with its one box in the middle, a little above centre, three fifths of the width.
// Centred by stretches rather than by alignment, so wrapped lines in the box get the height they need.
void centreBoxOnPage(QWidget *page, QWidget *box);
