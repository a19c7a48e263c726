# Forest Pond: a still pond under the trees; the rowing boat and the duck on
# the water, the frog on its lily pad by the bank, the footbridge over the
# outflow, the cattails and the turtle on the shore.
name: Forest Pond
theme: Forest
themeColor: #a3d3c8
themeColor_End: #eef2dc
scale: 0.5

ground: 100x86 height=4 shape=round taper=1 top=#6aa84f side=#6e4a2c speckle=#5e9a45
pond: at=0,0 size=70x48 color=#3f86b8 shore=#b9a77a
path: from=-14,-22 to=-16,-43 width=5 color=#3f86b8
scatter: color=#f2d35b count=14 seed=21
scatter: color=#ffffff count=12 seed=22

mode: 23 at=-12,0 turn=10 on=water
mode: 20 at=17,0 turn=-20 on=water
mode: 19 at=20,-22 on=any
mode: 22 at=-14,-30 turn=4 on=any
mode: 21 at=-33,14 on=any
mode: 24 at=18,27 turn=160 on=any

sun: angles=46,-38 color=#fff4dc intensity=0.9
light: at=0,10,0 color=#cfe8ff intensity=0.8 range=40

particles: fireflies at=-30,8,20
particles: fireflies at=30,8,10
particles: sparkles at=4,1,-6 color=#dff4ff
