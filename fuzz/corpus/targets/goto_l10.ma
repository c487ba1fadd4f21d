behavior_name=goto_list
# waypoints of a list
<start:b_arg>
    b_arg: num_legs_to_run(nodim) -1
    b_arg: list_when_wpt_dist(m) 100
<end:b_arg>
<start:waypoints>
-7040.0000 4120.0000
-7030.5000 4125.1200 # second
<end:waypoints>
