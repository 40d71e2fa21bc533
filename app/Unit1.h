#pragma once
#include <QWidget>
class TForm1 : public QWidget {
    Q_OBJECT
public:
    TForm1() = default;
};
