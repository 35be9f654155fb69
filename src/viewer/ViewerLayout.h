#pragma once

// The arithmetic of the viewer's layout, kept apart from the widgets so that each rule can be
// checked on its own numbers.

// The gap between one variant's label and the next variant, for `count` variants (at least one)
// sharing `spaceBelow` pixels: the share, taken as 25 when below 23 and as 32 when above 35,
// less 13.
int variantGap(int spaceBelow, int count);

// The lines a variant label is given for a text `textWidth` pixels wide in a label `labelWidth`
// pixels wide: the ratio plus 0.47, rounded with a half going to the even number, and at least one.
int variantLineCount(int textWidth, int labelWidth);
