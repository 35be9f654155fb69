#pragma once

#include <QValidator>

#include <optional>

// Takes the numbers a number box can store exactly: digits (at most 15, all that a double keeps),
// a minus sign when the range has negative numbers, and up to `decimals` decimal places after one
// decimal separator. A full stop or a comma typed as the separator becomes the locale's, so what
// the box shows always reads back as the number it stores. A number outside the range is
// intermediate.
class NumberValidator : public QValidator
{
    Q_OBJECT

public:
    explicit NumberValidator(int decimals, QObject *parent = nullptr);

    int decimals() const { return m_decimals; }
    double bottom() const { return m_bottom; }
    double top() const { return m_top; }
    void setRange(double bottom, double top);

    State validate(QString &input, int &pos) const override;
    // The number a text the validator took stands for; none for an empty text or a lone sign.
    std::optional<double> number(const QString &text) const;

private:
    QChar decimalSeparator() const;

    int m_decimals;
    double m_bottom;
    double m_top;
};
