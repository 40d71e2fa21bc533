#pragma once

#include <QString>

// The stores that tests/store_child.cpp makes, one after another: store i writes key
// StoreKey(i) with StoreValue(i) in section "patch". Keys repeat, so later stores replace
// values; values differ in length, so a torn file cannot pass for a whole one by its size.
inline QString StoreKey(long long i) {
    return QStringLiteral("probe %1").arg(i % 37);
}

inline QString StoreValue(long long i) {
    const QString digits =
        QStringLiteral("%1").arg(static_cast<unsigned>(i * 2654435761u), 8, 16, QLatin1Char('0'));
    return digits.toUpper().repeated(1 + static_cast<int>(i % 5));
}
