#include <QCoreApplication>
#include <QTextStream>

using namespace Qt::StringLiterals;

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QTextStream(stdout) << u"Corvane "_s << QStringLiteral(CORVANE_VERSION) << u'\n';
    return 0;
}
