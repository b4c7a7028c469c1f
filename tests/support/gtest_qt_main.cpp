// GoogleTest entry point with a QCoreApplication, so core code that asks Qt
// for the application folder, the locale or an event loop works in tests.
#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
