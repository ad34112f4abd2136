#include "Skin.h"

#include <QApplication>
#include <QDir>
#include <QFile>

bool SkinStart(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return false;
    // A skin is a few kilobytes; anything huge is not one.
    if (file.size() > (1 << 20)) return false;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) return false;
    qApp->setStyleSheet(QString::fromUtf8(bytes));
    return true;
}

QString ProgramFolder() { return QDir(QCoreApplication::applicationDirPath()).absolutePath() + QLatin1Char('/'); }
