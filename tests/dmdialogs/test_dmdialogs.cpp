/*
 * Exercises the note-editing dialogs through the scripted dialog seam. Each test pushes an answer
 * before making the call that shows a dialog. The answer runs against the live QDialog, reads or
 * edits its widgets, then accepts or rejects it. The test then checks the call's return value and
 * its out parameters. init resets the seam and fixes the screen at 96 PPI before every test, and
 * cleanup fails the test if any dialog came up without a scripted answer.
 */
#include "dmdialogs.h"
#include "highlightcolours.h"
#include "testsupport.h"

#include <QFrame>
#include <QListWidget>
#include <QPlainTextEdit>

class TestDmDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        StartScriptedDialogs();
        // Pins the scale at 1:1 so that unscaled sizes apply unless a test sets another PPI;
        // cleanup passes 0 again afterwards.
        SetScreenPPI(96);
    }
    void cleanup()
    {
        // The failure message lists every dialog that appeared with no answer left to handle it,
        // joined by commas.
        QVERIFY2(dlgseam::Unanswered().isEmpty(), qPrintable(dlgseam::Unanswered().join(", ")));
        SetScreenPPI(0);
    }

    void inputDlgResults_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QString>("answer");
        QTest::newRow("trimmed") << "  Case A \t" << true << true << "Case A";
        QTest::newRow("blanks only") << "   " << true << false << "";
        // Accepted text is trimmed; text that trims to nothing gives false and an empty answer;
        // cancelling gives false and the default, even though the edit was changed.
        QTest::newRow("cancel after editing") << "other" << false << false << "Default";
    }
    void inputDlgResults()
    {
        QFETCH(QString, typed);
        QFETCH(bool, accept);
        QFETCH(bool, result);
        QFETCH(QString, answer);
        QString seenDefault;
        dlgseam::PushAnswer([&](QDialog& ADialog) {
            auto* edit = ADialog.findChild<QLineEdit*>();
            seenDefault = edit->selectedText();
            edit->setText(typed);
            if (accept)
                ADialog.findChild<QPushButton*>(QStringLiteral("acceptButton"))->click();
            else
                ADialog.findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
        });
        QString out;
        QCOMPARE(InputDlg("Caption", "Prompt:", "Default", out), result);
        QCOMPARE(out, answer);
        QCOMPARE(seenDefault, QString("Default"));
    }

    // Every dialog is built at 96 pixels per inch and scaled by whole-number division.
    void dialogSizesFollowScreenScale_data()
    {
        QTest::addColumn<int>("ppi");
        QTest::newRow("96") << 96;
        QTest::newRow("144") << 144;
        QTest::newRow("192") << 192;
    }
    void dialogSizesFollowScreenScale()
    {
        QFETCH(int, ppi);
        SetScreenPPI(ppi);
        // Multiplying before the integer division keeps precision but still truncates: at 144 PPI
        // a height of 25 becomes 3600 / 96 = 37, not 37.5.
        auto S = [ppi](int v) { return v * ppi / 96; };
        struct TCase
        {
            int W, H;
            std::function<void()> Call;
        };
        QString s1, s2;
        QColor colourUnused;
        int64_t id = 0;
        // Each row pairs a call with its unscaled width and height; the strings and id are only
        // scratch outputs, because this test checks geometry alone.
        const TCase cases[] = {
            {380, 140, [&] { InputDlg("c", "p", "", s1); }},
            {380, 190, [&] { TagEditDlg("c", s1, s2); }},
            {420, 240, [&] { MemoInputDlg("c", "p", "", s1); }},
            {320, 270,
             [&] {
                 NotebookPickerDlg("c", {{1, 0, "A", 0, 0}}, 1, id);
             }},
            {400, 178, [&] { LinkEditDlg("c", s1, s2); }},
        };
        for (const TCase& c : cases) {
            QSize size, barSize;
            QRect accept, cancel;
            // A fresh answer is pushed for each case, since each call shows one dialog and
            // consumes one answer.
            dlgseam::PushAnswer([&](QDialog& ADialog) {
                size = ADialog.size();
                auto* bar = ADialog.findChild<QWidget*>(QStringLiteral("buttonBar"));
                barSize = bar->size();
                accept =
                    ADialog.findChild<QPushButton*>(QStringLiteral("acceptButton"))->geometry();
                cancel =
                    ADialog.findChild<QPushButton*>(QStringLiteral("cancelButton"))->geometry();
                ADialog.reject();
            });
            c.Call();
            QCOMPARE(size, QSize(S(c.W), S(c.H)));
            QCOMPARE(barSize, QSize(S(c.W), S(44)));
            // The bar spans the full width and is 44 high. The buttons are 80×25, sit 8 below its
            // top, and start 180 and 90 from the right edge. At width 380 and 96 PPI that puts OK
            // at x 200 and Cancel at x 290.
            QCOMPARE(accept, QRect(S(c.W) - S(180), S(8), S(80), S(25)));
            QCOMPARE(cancel, QRect(S(c.W) - S(90), S(8), S(80), S(25)));
        }
    }

    void confirmDlgIsYesNo()
    {
        dlgseam::PushAnswer(Yes());
        QVERIFY(ConfirmDlg("Delete", "Sure?"));
        dlgseam::PushAnswer(No());
        QVERIFY(!ConfirmDlg("Delete", "Sure?"));
        // A message box is recorded in Shown as caption and text joined by a bar.
        QCOMPARE(dlgseam::Shown().last(), QString("Delete|Sure?"));
    }

    void tagEditDlgFallsBackToYellow()
    {
        // "Blue" with a capital matches no swatch tooltip, so the dialog marks yellow as chosen
        // and also returns yellow.
        QString name = "Issue", colour = "Blue";
        QString chosenShown;
        dlgseam::PushAnswer([&](QDialog& ADialog) {
            // The chosen swatch is the frame drawn sunken; concatenating tooltips would show more
            // than one name if two were sunken.
            for (QFrame* f : ADialog.findChildren<QFrame*>())
                if (f->frameShadow() == QFrame::Sunken && !f->toolTip().isEmpty())
                    chosenShown += f->toolTip();
            ADialog.accept();
        });
        QVERIFY(TagEditDlg("Edit", name, colour));
        QCOMPARE(chosenShown, QString("yellow"));
        QCOMPARE(colour, QString("yellow"));
    }

    void tagEditDlgSwatchClick()
    {
        QString name = "Issue", colour = "green";
        QStringList sunken;
        dlgseam::PushAnswer([&](QDialog& ADialog) {
            QList<QFrame*> swatches;
            for (QFrame* f : ADialog.findChildren<QFrame*>())
                if (!f->toolTip().isEmpty())
                    swatches << f;
            // Exactly eight frames carry a tooltip, and these are the colour swatches.
            QCOMPARE(swatches.size(), 8);
            for (QFrame* f : swatches)
                if (f->toolTip() == "red")
                    QTest::mouseClick(f, Qt::LeftButton);
            for (QFrame* f : swatches)
                if (f->frameShadow() == QFrame::Sunken)
                    sunken << f->toolTip();
            ADialog.findChild<QLineEdit*>()->setText("  Renamed  ");
            ADialog.accept();
        });
        QVERIFY(TagEditDlg("Edit", name, colour));
        // After the click only red is sunken, so green, the starting choice, has been raised
        // again.
        QCOMPARE(sunken, QStringList{"red"});
        QCOMPARE(colour, QString("red"));
        QCOMPARE(name, QString("Renamed"));
    }

    void tagEditDlgEmptyNameStillReturnsColour()
    {
        QString name = "Issue", colour = "pink";
        dlgseam::PushAnswer(TypeAndAccept("   "));
        // A name that trims to nothing makes the call return false, yet the name is still
        // overwritten with the empty trimmed text and the colour is kept.
        QVERIFY(!TagEditDlg("Edit", name, colour));
        QCOMPARE(name, QString(""));
        QCOMPARE(colour, QString("pink"));
    }

    void swatchesUseHighlightColours()
    {
        QCOMPARE(HighlightColour("teal"), QColor(160, 240, 232));
        // The lookup is case-sensitive: "Teal" does not get the colour that "teal" maps to.
        QCOMPARE(HighlightColour("Teal"), QColor(245, 255, 162));
    }

    void memoInputDlgAcceptsEmptyText()
    {
        QString out = "x";
        bool focused = false;
        dlgseam::PushAnswer([&](QDialog& ADialog) {
            auto* memo = ADialog.findChild<QPlainTextEdit*>();
            // focusWidget is checked as well, because hasFocus stays false while the dialog's
            // window is not the active one.
            focused = memo->hasFocus() || ADialog.focusWidget() == memo;
            QTest::keyClick(memo, Qt::Key_Return);
            QVERIFY(ADialog.isVisible()); // Enter makes a line break, it does not press OK
            // Whitespace-only text is still accepted and returns true, but it comes back trimmed
            // to empty.
            memo->setPlainText("  \n ");
            ADialog.findChild<QPushButton*>(QStringLiteral("acceptButton"))->click();
        });
        QVERIFY(MemoInputDlg("Edit", "Note:", "old text", out));
        QVERIFY(focused);
        QCOMPARE(out, QString(""));
    }

    void notebookPicker()
    {
        // The second field links each notebook to a parent. With notebook 2 current, Kid appears
        // indented three spaces under Top, and Grand, which lies under notebook 2, is left out of
        // the list.
        const TNotebookArray nbs = {
            {1, 0, "Top", 0, 0}, {2, 1, "Kid", 0, 0}, {3, 2, "Grand", 0, 0}, {4, 0, "Other", 0, 0}};
        QStringList rows;
        QString selected;
        dlgseam::PushAnswer([&](QDialog& ADialog) {
            auto* list = ADialog.findChild<QListWidget*>();
            for (int i = 0; i < list->count(); ++i)
                rows << list->item(i)->text();
            selected = list->currentItem()->text();
            ADialog.accept();
        });
        int64_t target = -1;
        // Accepting while the current notebook is still selected counts as no move: the call
        // returns false and target is 2.
        QVERIFY(!NotebookPickerDlg("Move", nbs, 2, target));
        QCOMPARE(rows, (QStringList{"Top", "   Kid", "Other"}));
        QCOMPARE(selected, QString("   Kid"));
        QCOMPARE(target, int64_t(2));

        dlgseam::PushAnswer([&](QDialog& ADialog) {
            // Row 2 is Other, whose id is 4.
            ADialog.findChild<QListWidget*>()->setCurrentRow(2);
            ADialog.accept();
        });
        QVERIFY(NotebookPickerDlg("Move", nbs, 2, target));
        QCOMPARE(target, int64_t(4));

        dlgseam::PushAnswer([&](QDialog& ADialog) {
            ADialog.findChild<QListWidget*>()->setCurrentRow(0);
            ADialog.reject();
        });
        // Rejecting returns false and resets target to the current notebook, 2, even though the
        // previous call had left it at 4.
        QVERIFY(!NotebookPickerDlg("Move", nbs, 2, target));
        QCOMPARE(target, int64_t(2));
    }

    // The list has the keyboard when the picker opens: the arrow keys pick a notebook and Enter
    // moves the note there; Escape moves nothing.
    void notebookPickerByKeys_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("result");
        QTest::addColumn<qint64>("target");
        // The list opens on Kid, row 1. Down reaches Other (4); Up twice stops at Top (1) because
        // row 0 is the top; Key_Enter works like Return; pressing Enter without moving stays on 2
        // and gives false.
        QTest::newRow("Down, Enter") << QList<int>{Qt::Key_Down, Qt::Key_Return} << true << 4LL;
        QTest::newRow("Up, Up, Enter")
            << QList<int>{Qt::Key_Up, Qt::Key_Up, Qt::Key_Enter} << true << 1LL;
        QTest::newRow("Enter at once") << QList<int>{Qt::Key_Return} << false << 2LL;
        QTest::newRow("Down, Escape") << QList<int>{Qt::Key_Down, Qt::Key_Escape} << false << 2LL;
    }
    void notebookPickerByKeys()
    {
        QFETCH(QList<int>, keys);
        QFETCH(bool, result);
        QFETCH(qint64, target);
        const TNotebookArray nbs = {
            {1, 0, "Top", 0, 0}, {2, 1, "Kid", 0, 0}, {4, 0, "Other", 0, 0}};
        bool listFocused = false;
        dlgseam::PushAnswer([&](QDialog& ADialog) {
            listFocused = qobject_cast<QListWidget*>(ADialog.focusWidget()) != nullptr;
            for (int key : keys)
                if (ADialog.isVisible())
                    QTest::keyClick(ADialog.focusWidget(), Qt::Key(key));
        });
        int64_t chosen = -1;
        QCOMPARE(NotebookPickerDlg("Move to Notebook", nbs, 2, chosen), result);
        QVERIFY(listFocused);
        QCOMPARE(chosen, int64_t(target));
    }

    void linkEditDlgNeedsAnAddress()
    {
        QString url = "old", label = "lbl";
        bool stayedOpen = false, urlFocused = false;
        dlgseam::PushAnswer([&](QDialog& ADialog) {
            auto edits = ADialog.findChildren<QLineEdit*>();
            // edits[0] is taken as the address field. A blank address keeps the dialog open with
            // focus back on that field, and the second pushed answer then rejects it, so url and
            // label keep their old values.
            edits[0]->setText("   ");
            ADialog.findChild<QPushButton*>(QStringLiteral("acceptButton"))->click();
            stayedOpen = ADialog.isVisible();
            urlFocused = ADialog.focusWidget() == edits[0];
        });
        dlgseam::PushAnswer(dlgseam::Reject());
        QVERIFY(!LinkEditDlg("Add Link", url, label));
        QVERIFY(stayedOpen);
        QVERIFY(urlFocused);
        QCOMPARE(url, QString("old"));
        QCOMPARE(label, QString("lbl"));

        dlgseam::PushAnswer([&](QDialog& ADialog) {
            auto edits = ADialog.findChildren<QLineEdit*>();
            edits[0]->setText(" bailii.org/x ");
            edits[1]->setText(" BAILII ");
            ADialog.findChild<QPushButton*>(QStringLiteral("acceptButton"))->click();
        });
        // On accept, both the address and the label are stored trimmed.
        QVERIFY(LinkEditDlg("Add Link", url, label));
        QCOMPARE(url, QString("bailii.org/x"));
        QCOMPARE(label, QString("BAILII"));
    }
};

// QTEST_MAIN creates a QApplication, which the widget dialogs need, and runs every private slot as
// a test.
QTEST_MAIN(TestDmDialogs)
#include "test_dmdialogs.moc"
