#!/bin/sh
# The driver library exports exactly its entry points; the simulator build adds only sim::.
set -eu
real=$1
simulated=$2
expected="DRV_Close_Stream DRV_GetFWVer DRV_GetImageDimension DRV_Open_Stream DRV_SetLowSpeed
_01_drv_1 _01_drv_11 _01_drv_12 _01_drv_13 _01_drv_2 _01_drv_3 _01_drv_4 _01_drv_6 _01_drv_7"
exported() { nm -D --defined-only "$1" | awk '{print $3}' | c++filt | LC_ALL=C sort; }
want=$(echo $expected | tr ' ' '\n' | LC_ALL=C sort)
got=$(exported "$real")
if [ "$got" != "$want" ]; then
  echo "real driver exports differ:"; echo "$got"; exit 1
fi
extra=$(exported "$simulated" | grep -v '^sim::' || true)
if [ "$extra" != "$want" ]; then
  echo "simulator build exports differ:"; echo "$extra"; exit 1
fi
