#pragma once

#include <QString>
#include <QtGlobal>

// A variant's points as a percentage of its question's best, as the platforms' weights give them:
// enough decimals that the points come back when the percentage is taken of the best again.
QString percentText(qint32 points, qint32 best);
