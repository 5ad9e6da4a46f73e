// kv2: the desktop program.
#include <QApplication>
#include <QLabel>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QLabel label("KorvaneV2");
  label.show();
  return app.exec();
}
