/*
 * Keeps a single generator, created at first use, that draws and reseeding share without a lock;
 * equal seeds repeat the same sequence.
 */
#include "ProgramRandom.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace {

quint32 clockSeed()
{
    return quint32(QDateTime::currentMSecsSinceEpoch());
}

QRandomGenerator &generator()
{
    static QRandomGenerator instance(clockSeed());
    return instance;
}

} // namespace

int Random(int n)
{
    Q_ASSERT(n >= 1);
    return generator().bounded(n);
}

void randomize()
{
    generator().seed(clockSeed());
}

void setRandomSeed(quint32 seed)
{
    generator().seed(seed);
}
