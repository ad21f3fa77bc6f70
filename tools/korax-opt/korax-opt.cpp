// korax-opt: reads, verifies and prints IR of the korax dialect (and the ZELK dialect it uses).
#include "OptMain.h"

int main(int argc, char **argv) {
  return korax::opt::optMain(argc, argv, korax::opt::loadDefaultDialects,
                             /*exitWhenDone=*/true);
}
