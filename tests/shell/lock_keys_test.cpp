// The status bar's lock indicators follow the X server's keyboard. Runs on
// an X display (CTest starts it under xvfb-run); elsewhere it is skipped.

#include <QLabel>
#include <QStatusBar>
#include <QtTest>

#ifdef QUARVIS_TEST_X11
#include <X11/XKBlib.h>
#include <X11/keysym.h>
#endif

#include "shell/lock_keys.h"
#include "shell/mainfrm.h"
#include "shell/quarvisdoc.h"
#include "shell/quarvisview.h"
#include "shell_test_support.h"

namespace quarvis::test {

// Sets the X server's Caps and Num Lock states and checks that QueryLockKeys and the status bar
// labels follow them.
class LockKeysTest : public QObject {
  Q_OBJECT

 private slots:
  void indicatorsFollowTheLockedModifiers() {
#ifndef QUARVIS_TEST_X11
    QSKIP("built without the X11 headers");
#else
    if (QGuiApplication::platformName() != QStringLiteral("xcb")) QSKIP("needs an X display");
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    QVERIFY(x11);
    Display* display = x11->display();
    auto lock = [&](unsigned mask, bool on) {
      // XkbLockModifiers locks the modifiers in mask when on and unlocks them otherwise; XSync
      // waits until the server has done it, so the query below sees the new state.
      XkbLockModifiers(display, XkbUseCoreKbd, mask, on ? mask : 0);
      XSync(display, False);
    };
    // Num Lock has no fixed modifier bit, unlike LockMask, so the server is asked which one it
    // uses; zero means it has none.
    const unsigned num_mask = XkbKeysymToModifiers(display, XK_Num_Lock);
    QVERIFY(num_mask != 0);

    shell::CQuarvisDoc document;
    // The frame gets the view, and the view gets the document declared above.
    shell::CMainFrame frame(new shell::CQuarvisView(&document));
    auto* cap = frame.statusBar()->findChild<QLabel*>(QStringLiteral("indicator_CAP"));
    auto* num = frame.statusBar()->findChild<QLabel*>(QStringLiteral("indicator_NUM"));
    QVERIFY(cap && num);

    struct Case {
      bool caps, num;
    };
    // Each lock alone, then both, then neither, so the last case leaves both locks off after the
    // test.
    for (const Case c : {Case{true, false}, Case{false, true}, Case{true, true}, Case{false, false}}) {
      lock(LockMask, c.caps);
      lock(num_mask, c.num);
      const std::optional<shell::LockKeyStates> states = shell::QueryLockKeys();
      QVERIFY(states.has_value());
      QCOMPARE(states->caps, c.caps);
      QCOMPARE(states->num, c.num);
      // Called directly, so the labels are checked against exactly the states just set.
      frame.UpdateIndicators();
      QCOMPARE(cap->isEnabled(), c.caps);
      QCOMPARE(num->isEnabled(), c.num);
    }
#endif
  }
};

// Registers the class so that main runs it.
QUARVIS_SHELL_TEST(LockKeysTest);

}  // namespace quarvis::test

#include "lock_keys_test.moc"
