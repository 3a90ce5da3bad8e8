// Qt's own texts in the window, in the user's language.

#include "qttranslations.h"
#include "window_support.h"

#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QtTest>

#include <memory>

class TranslationsTest : public WindowFixture {
    Q_OBJECT

private slots:
    // The boxes' own menu follows the user's language through Qt's
    // catalogues, and goes back to English without them.
    void contextMenuInUsersLanguage()
    {
        const auto copyText = [this] {
            const std::unique_ptr<QMenu> menu(c.text1->createStandardContextMenu());
            auto* copy = menu->findChild<QAction*>("edit-copy");
            return copy ? copy->text() : QString("<no copy in the menu>");
        };
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        auto translations = InstallQtTranslations();
        QLocale::setDefault(QLocale::c());
        QVERIFY2(translations, "no qtbase catalogue for German (is qt6-translations-l10n installed?)");
        QCOMPARE(copyText(), QString("&Kopieren\tStrg+C"));
        translations.reset();
        QCOMPARE(copyText(), QString("&Copy\tCtrl+C"));
    }
};

namespace {
[[maybe_unused]] const bool added = AddSuite<TranslationsTest>();
} // namespace

#include "window_translations_test.moc"
